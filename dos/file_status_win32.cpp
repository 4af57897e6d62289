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
Status device_status(const std::wstring& device, FileStatus& status) {
  wchar_t target[MAX_PATH];
  if (!QueryDosDeviceW(device.c_str(), target, MAX_PATH)) return error_from_win32(GetLastError());
  status.kind = FileKind::device;
  return kOk;
}

}  // namespace

Status file_status(std::string_view name, FileStatus& status) {
  status = {};
  if (name.empty()) return kFileNotFound;
  std::wstring path = wide_from_cp437(name);
  if (path.starts_with(kDevicePrefix)) return device_status(path.substr(kDevicePrefix.size()), status);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return error_from_win32(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    status.kind = FileKind::directory;
  } else {
    status.kind = FileKind::regular;
    // The read-only mark refuses every writer; without it the file's access list decides,
    // and only an opening asks that.
    if (attributes & FILE_ATTRIBUTE_READONLY) status.may_write = Answer::no;
  }
  return kOk;
}

// The links a station might hold on Windows (junctions) are followed by the host; none is
// looked into here.
LinkEnd link_end(std::string_view, std::string&) { return LinkEnd::none; }

// Access lists are not modes: no one line shows or mends them.
std::string access_text(std::string_view) { return {}; }
std::string access_mend(std::string_view) { return {}; }

Status free_space(std::string_view name, FreeSpace& space) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(wide_from_cp437(name).c_str(), &available, nullptr, nullptr)) {
    return error_from_win32(GetLastError());
  }
  space.bytes = available.QuadPart;
  return kOk;
}

bool host_uses_drive_letters() { return true; }

}  // namespace dos
