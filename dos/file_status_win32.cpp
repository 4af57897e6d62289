#include "file_status.h"

#include <windows.h>

#include <string>

#include "error_codes.h"
#include "host_win32.h"

namespace dos {
namespace {

// "\\.\COM1": a device, not a file of any directory.
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

// A device is known by its name alone; who may open it only an opening tells.
Result<FileStatus> device_status(const std::wstring& device) {
  wchar_t target[MAX_PATH];
  if (!QueryDosDeviceW(device.c_str(), target, MAX_PATH)) return error_from_win32(GetLastError(), "QueryDosDeviceW");
  FileStatus status;
  status.kind = FileKind::device;
  return status;
}

}  // namespace

Result<FileStatus> file_status(std::string_view name) {
  if (name.empty()) return Status(kFileNotFound);
  std::wstring path = wide_from_cp437(name);
  if (path.starts_with(kDevicePrefix)) return device_status(path.substr(kDevicePrefix.size()));
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return error_from_win32(GetLastError(), "GetFileAttributesW");
  FileStatus status;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::directory;
  } else {
    status.kind = FileKind::regular;
    // The read-only mark refuses every writer; without it the file's access list decides,
    // and only an opening asks that.
    if (attributes & FILE_ATTRIBUTE_READONLY) status.may_write = Answer::no;
  }
  return status;
}

// The links a station might hold on Windows (junctions) are followed by the host; none is
// looked into here.
LinkEnd link_end(std::string_view, std::string&) { return LinkEnd::none; }
bool link_hop(std::string_view, std::string&) { return false; }

// Access lists are not modes: no one line shows or mends them.
std::string access_text(std::string_view) { return {}; }
std::string access_mend(std::string_view) { return {}; }

Result<FreeSpace> free_space(std::string_view name) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(wide_from_cp437(name).c_str(), &available, nullptr, nullptr)) {
    return error_from_win32(GetLastError(), "GetDiskFreeSpaceExW");
  }
  FreeSpace space;
  space.bytes = available.QuadPart;
  return space;
}

bool host_uses_drive_letters() { return true; }

// No sticky directories: whoever may write the directory may replace any name in it.
Answer may_replace_entry(std::string_view) { return Answer::cannot_tell; }

}  // namespace dos
