#include "files.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "error_codes.h"
#include "host_win32.h"

namespace dos {
namespace {

constexpr std::uint8_t kAttributeBits = kReadOnly | kHidden | kSystem | kArchive;
// Windows locks are mandatory: the lock sits on a byte far past any real content, so the BBS
// still reads INIT.SRV and the mail-in file while a run holds it.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
// Between FILETIME's start (1601) and the Unix epoch that FileTime counts from.
constexpr std::int64_t kEpochDifference = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;

Status last_error() { return error_from_win32(GetLastError()); }

std::optional<DWORD> attributes_of(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributes;
}

HANDLE handle_of(const Handle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

// A file readable and writable by the user who runs the program alone.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    alignas(TOKEN_USER) char buffer[256];
    DWORD length = 0;
    LPWSTR sid = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
      std::wstring text = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
      LocalFree(sid);
      ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
    }
    CloseHandle(token);
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  ~OwnerOnly() {
    if (descriptor_) LocalFree(descriptor_);
  }
  bool ready() const { return descriptor_ != nullptr; }
  SECURITY_ATTRIBUTES* attributes() {
    security_ = {sizeof security_, descriptor_, FALSE};
    return &security_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES security_{};
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE open_for(const std::wstring& path, OpenMode mode, Privacy privacy) {
  if (mode == OpenMode::read || mode == OpenMode::inspect) {
    // Attribute writing too, so that a file's date and time can be given through a read-only
    // opening, as DOS allows; a file that refuses it still opens for reading.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return handle;
    return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::optional<OwnerOnly> owner;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (privacy == Privacy::owner_only) {
    // A file that should be its owner's alone is not made at all when that cannot be said.
    if (!owner.emplace().ready()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    security = owner->attributes();
  }
  // OPEN_ALWAYS, not CREATE_ALWAYS: an existing hidden file is emptied as DOS empties it,
  // where CREATE_ALWAYS would refuse it for its attributes.
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, security, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (handle == INVALID_HANDLE_VALUE || mode != OpenMode::create) return handle;
  // Only a file with content is cut back: a device (NUL, a full disk's stand-in) has no end to set.
  LARGE_INTEGER length{};
  if (GetFileSizeEx(handle, &length) && length.QuadPart == 0) return handle;
  if (!SetEndOfFile(handle)) {
    DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool seek_to(HANDLE handle, std::int64_t offset, DWORD from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(handle, distance, nullptr, from) != 0;
}

// Tries this many names for a new file before giving up: another run would have to hold
// every one of them.
constexpr int kNewNameTries = 100;

// The directory part of a name, separator included: "" for a bare name.
std::string directory_part(std::string_view name) {
  auto end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

Status lock_byte(HANDLE handle, DWORD flags) {
  OVERLAPPED place{};
  place.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(handle, flags, 0, 1, 0, &place) ? kOk : last_error();
}

}  // namespace

// Windows finds names without regard to case itself.
std::string find_name(std::string_view path) { return std::string(path); }

Status File::open(std::string_view name, OpenMode mode, Privacy privacy) {
  handle_.reset();
  if (name.empty()) return kFileNotFound;
  std::wstring path = wide_from_cp437(name);
  if (auto attributes = attributes_of(path)) {
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return error_from_win32(ERROR_ACCESS_DENIED);
    if (mark_refuses(mode, (*attributes & FILE_ATTRIBUTE_READONLY) ? kReadOnly : 0)) {
      return error_from_win32(ERROR_ACCESS_DENIED);
    }
  }
  HANDLE handle = open_for(path, mode, privacy);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  // OPEN_ALWAYS says whether the name was there.
  const bool made = mode == OpenMode::append && GetLastError() != ERROR_ALREADY_EXISTS;
  // A pipe or a device (CON, COM1) would be read from the device itself.
  if (mode == OpenMode::inspect && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return error_from_win32(ERROR_ACCESS_DENIED);
  }
  handle_.reset(reinterpret_cast<std::intptr_t>(handle));
  mode_ = mode;
  made_ = made;
  return kOk;
}

Status File::create_beside(std::string_view name, std::string& made) {
  handle_.reset();
  OwnerOnly owner;
  if (!owner.ready()) return error_from_win32(ERROR_ACCESS_DENIED);
  std::string directory = directory_part(name);
  unsigned number = static_cast<unsigned>(GetCurrentProcessId());
  for (int tries = 0; tries < kNewNameTries; ++tries, ++number) {
    const std::string leaf = replacement_name(number);
    std::string path = directory + leaf;
    HANDLE handle = CreateFileW(wide_from_cp437(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                owner.attributes(), CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (handle == INVALID_HANDLE_VALUE) return last_error();
    handle_.reset(reinterpret_cast<std::intptr_t>(handle));
    mode_ = OpenMode::create;
    made = path;
    return kOk;
  }
  return error_from_win32(ERROR_FILE_EXISTS);
}

Status File::read(std::span<char> buffer, std::size_t& count) {
  count = 0;
  if (Status error = check_input()) return error;
  DWORD got = 0;
  if (!ReadFile(handle_of(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    // The writer of a pipe went away: the end of the file.
    return GetLastError() == ERROR_BROKEN_PIPE ? kOk : last_error();
  }
  count = got;
  return kOk;
}

Status File::write(std::string_view bytes, std::size_t& written) {
  written = 0;
  if (Status error = check_output()) return error;
  HANDLE handle = handle_of(handle_);
  // Every write of an appending file goes to its end, wherever another writer left it.
  if (mode_ == OpenMode::append && !seek_to(handle, 0, FILE_END)) return last_error();
  return write_all(handle, bytes, &written);
}

Status File::sync() {
  if (Status error = check_open()) return error;
  if (FlushFileBuffers(handle_of(handle_))) return kOk;
  // Pipes and devices have nothing to make durable.
  DWORD error = GetLastError();
  if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return kOk;
  return error_from_win32(error);
}

Status File::size(std::uint64_t& bytes) {
  bytes = 0;
  if (Status error = check_open()) return error;
  LARGE_INTEGER length;
  if (!GetFileSizeEx(handle_of(handle_), &length)) return last_error();
  bytes = static_cast<std::uint64_t>(length.QuadPart);
  return kOk;
}

Status File::seek(std::uint64_t offset) {
  if (Status error = check_open()) return error;
  if (!seek_to(handle_of(handle_), static_cast<std::int64_t>(offset), FILE_BEGIN)) return last_error();
  return kOk;
}

namespace {

Status identity_of(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return last_error();
  identity = {info.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return kOk;
}

}  // namespace

Status File::identity(FileIdentity& identity) {
  if (Status error = check_open()) return error;
  return identity_of(handle_of(handle_), identity);
}

Status File::truncate(std::uint64_t bytes) {
  if (Status error = check_output()) return error;
  HANDLE handle = handle_of(handle_);
  if (!seek_to(handle, static_cast<std::int64_t>(bytes), FILE_BEGIN) || !SetEndOfFile(handle)) return last_error();
  return kOk;
}

// Windows has no cut that refuses to lengthen: the length is looked at just before.
Status File::cut_back(std::uint64_t bytes, bool& shorter) {
  shorter = false;
  if (Status error = check_output()) return error;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle_of(handle_), &length)) return last_error();
  if (static_cast<std::uint64_t>(length.QuadPart) < bytes) {
    shorter = true;
    return kOk;
  }
  return truncate(bytes);
}

// Windows keeps no file-size limit, and no room is reserved here: a full disk is found by
// the writes, and a cut gives the run's bytes back.
Status File::reserve(std::uint64_t, std::uint64_t) { return check_output(); }

Status File::lock() {
  if (Status error = check_open()) return error;
  return lock_byte(handle_of(handle_), LOCKFILE_EXCLUSIVE_LOCK);
}

Status File::try_lock() {
  if (Status error = check_open()) return error;
  // Refused at once with ERROR_LOCK_VIOLATION, which is DOS's own number 33.
  return lock_byte(handle_of(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY);
}

Status File::get_time(FileTime& time) {
  if (Status error = check_open()) return error;
  FILETIME written{};
  if (!GetFileTime(handle_of(handle_), nullptr, nullptr, &written)) return last_error();
  std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                                 written.dwLowDateTime);
  time.seconds = ticks / kTicksPerSecond - kEpochDifference;
  time.nanoseconds = ticks % kTicksPerSecond * 100;
  return kOk;
}

Status File::set_time(const FileTime& time) {
  if (Status error = check_open()) return error;
  std::uint64_t ticks = static_cast<std::uint64_t>((time.seconds + kEpochDifference) * kTicksPerSecond +
                                                   time.nanoseconds / 100);
  FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  if (!SetFileTime(handle_of(handle_), nullptr, nullptr, &written)) return last_error();
  return kOk;
}

// The new file keeps the access it was made with: its owner's alone.
Status File::take_access_of(std::string_view) { return check_output(); }

Status File::close() {
  if (Status error = check_open()) return error;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_.release());
  if (!CloseHandle(handle)) return last_error();
  return kOk;
}

Status HeldFile::hold(std::string_view name) {
  // No access asked: the handle only names the file, and a device is not opened.
  HANDLE handle = CreateFileW(wide_from_cp437(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  handle_.reset(reinterpret_cast<std::intptr_t>(handle));
  return kOk;
}

Status HeldFile::identity(FileIdentity& identity) const {
  if (!handle_.is_open()) return kFileNotOpen;
  return identity_of(handle_of(handle_), identity);
}

bool host_can_name(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 32 || std::string_view("<>\"|?*").find(c) != std::string_view::npos;
  });
}

bool names_device(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  if (std::any_of(std::begin(kDevices), std::end(kDevices), [&](std::string_view d) { return same_file_name(base, d); })) {
    return true;
  }
  // COM1 to COM9, LPT1 to LPT9.
  return base.size() == 4 && (same_file_name(base.substr(0, 3), "COM") || same_file_name(base.substr(0, 3), "LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

Status identify(std::string_view name, FileIdentity& identity) {
  // No access asked: the handle only names the file (a directory too).
  HANDLE handle = CreateFileW(wide_from_cp437(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  Status error = identity_of(handle, identity);
  CloseHandle(handle);
  return error;
}

Status remove_file(std::string_view name) {
  std::wstring path = wide_from_cp437(name);
  if (auto attributes = attributes_of(path)) {
    if (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return error_from_win32(ERROR_ACCESS_DENIED);
  }
  if (!DeleteFileW(path.c_str())) return last_error();
  return kOk;
}

// NTFS journals a file's directory entry with the file's own record, and FlushFileBuffers on
// the file commits that journal: once the file was synced, its entry has nothing left to flush.
// A replacement is made durable by MOVEFILE_WRITE_THROUGH.
Status sync_entry(std::string_view) { return kOk; }

Status sync_file(std::string_view name) {
  HANDLE handle = CreateFileW(wide_from_cp437(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  Status error = kOk;
  if (!FlushFileBuffers(handle)) {
    // Devices have nothing to make durable.
    DWORD host_error = GetLastError();
    if (host_error != ERROR_INVALID_HANDLE && host_error != ERROR_INVALID_FUNCTION && host_error != ERROR_NOT_SUPPORTED) {
      error = error_from_win32(host_error);
    }
  }
  CloseHandle(handle);
  return error;
}

EntryKind entry_kind(std::string_view name) {
  std::wstring path = wide_from_cp437(name);
  auto attributes = attributes_of(path);
  if (!attributes) return GetLastError() == ERROR_FILE_NOT_FOUND ? EntryKind::none : EntryKind::unreachable;
  if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::directory;
  if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::shared_file;
  // No access asked: the handle only tells what the name stands for.
  HANDLE handle = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return EntryKind::unreachable;
  EntryKind kind = EntryKind::device;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info{};
      bool alone = GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks == 1;
      kind = alone ? EntryKind::lone_file : EntryKind::shared_file;
      break;
    }
    case FILE_TYPE_PIPE: kind = EntryKind::pipe; break;
    default: break;
  }
  CloseHandle(handle);
  return kind;
}

Status replace_file(std::string_view replacement, std::string_view name) {
  if (!MoveFileExW(wide_from_cp437(replacement).c_str(), wide_from_cp437(name).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_error();
  }
  return kOk;
}

Status get_attributes(std::string_view name, std::uint8_t& attributes) {
  auto found = attributes_of(wide_from_cp437(name));
  if (!found) return last_error();
  if (*found & FILE_ATTRIBUTE_DIRECTORY) {
    attributes = static_cast<std::uint8_t>(kDirectory | (*found & kReadOnly));
  } else {
    attributes = static_cast<std::uint8_t>(*found & kAttributeBits);
  }
  return kOk;
}

Status set_attributes(std::string_view name, std::uint8_t attributes) {
  DWORD wanted = attributes & kAttributeBits;
  if (!SetFileAttributesW(wide_from_cp437(name).c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL)) return last_error();
  return kOk;
}

}  // namespace dos
