#include "files.h"

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "error_codes.h"
#include "lock_wait.h"
#include "host_win32.h"
#include "new_file.h"

namespace dos {
namespace {

constexpr std::uint8_t kAttributeBits = kReadOnly | kHidden | kSystem | kArchive;
// Windows locks are mandatory: the lock sits on a byte far past any real content, so the BBS
// still reads INIT.SRV and the mail-in file while a run holds it.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
// Between FILETIME's start (1601) and the Unix epoch that FileTime counts from.
constexpr std::int64_t kEpochDifference = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;

Status last_error(HostCall operation) { return error_from_win32(GetLastError(), operation); }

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

// The directory part of a name, separator included: "" for a bare name.
std::string directory_part(std::string_view name) {
  auto end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

Status lock_byte(HANDLE handle, DWORD flags) {
  OVERLAPPED place{};
  place.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(handle, flags, 0, 1, 0, &place) ? kOk : last_error("LockFileEx");
}

}  // namespace

// Windows finds names without regard to case itself.
std::string find_name(std::string_view path) { return std::string(path); }

Status File::open(std::string_view name, OpenMode mode, Privacy privacy) {
  handle_.reset();
  if (name.empty()) return kFileNotFound;
  std::wstring path = wide_from_cp437(name);
  if (auto attributes = attributes_of(path)) {
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return error_from_win32(ERROR_ACCESS_DENIED, "CreateFileW");
    if (mark_refuses(mode, (*attributes & FILE_ATTRIBUTE_READONLY) ? kReadOnly : 0)) {
      return error_from_win32(ERROR_ACCESS_DENIED, "CreateFileW");
    }
  }
  HANDLE handle = open_for(path, mode, privacy);
  if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  // OPEN_ALWAYS says whether the name was there.
  const bool made = mode == OpenMode::append && GetLastError() != ERROR_ALREADY_EXISTS;
  // A pipe or a device (CON, COM1) would be read from the device itself.
  if (mode == OpenMode::inspect && GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return error_from_win32(ERROR_ACCESS_DENIED, "CreateFileW");
  }
  handle_.reset(reinterpret_cast<std::intptr_t>(handle));
  mode_ = mode;
  made_ = made;
  made_name_ = made ? std::string(name) : std::string();
  reads_back_ = false;
  return kOk;
}

namespace {

// Opens `path` to be emptied where it stands, if it is a file on a disk that no other name
// shares and no link: INVALID_HANDLE_VALUE with no error when it is not such a file.
HANDLE open_lone_file(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      info.nNumberOfLinks == 1 && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return handle;
  }
  CloseHandle(handle);
  SetLastError(ERROR_SUCCESS);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

Status File::make_own(std::string_view name) {
  handle_.reset();
  reads_back_ = false;
  if (name.empty()) return kFileNotFound;
  std::wstring path = wide_from_cp437(name);
  if (auto attributes = attributes_of(path)) {
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) return error_from_win32(ERROR_ACCESS_DENIED, "CreateFileW");
    if (!(*attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      if (*attributes & FILE_ATTRIBUTE_READONLY) return error_from_win32(ERROR_ACCESS_DENIED, "CreateFileW");
      HANDLE handle = open_lone_file(path);
      if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SUCCESS) return last_error("CreateFileW");
      if (handle != INVALID_HANDLE_VALUE) {
        if (!seek_to(handle, 0, FILE_BEGIN) || !SetEndOfFile(handle)) {
          Status error = last_error("SetEndOfFile");
          CloseHandle(handle);
          return error;
        }
        handle_.reset(reinterpret_cast<std::intptr_t>(handle));
      }
    }
    // A link or a second name: the name goes, what it led to stays.
    if (!handle_.is_open() && !DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      return last_error("DeleteFileW");
    }
  }
  if (!handle_.is_open()) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
    handle_.reset(reinterpret_cast<std::intptr_t>(handle));
  }
  mode_ = OpenMode::create;
  made_ = false;
  made_name_.clear();
  reads_back_ = true;
  return kOk;
}

Result<std::string> File::create_beside(std::string_view name) {
  handle_.reset();
  reads_back_ = false;
  OwnerOnly owner;
  if (!owner.ready()) return error_from_win32(ERROR_ACCESS_DENIED, "ConvertStringSecurityDescriptorToSecurityDescriptorW");
  auto make = [&](const std::string& path) -> NameTry {
    HANDLE handle = CreateFileW(wide_from_cp437(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                owner.attributes(), CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return {error_from_win32(error, "CreateFileW"), error == ERROR_FILE_EXISTS};
    }
    handle_.reset(reinterpret_cast<std::intptr_t>(handle));
    mode_ = OpenMode::create;
    return {};
  };
  return make_new_file(directory_part(name), static_cast<unsigned>(GetCurrentProcessId()), make,
                       error_from_win32(ERROR_FILE_EXISTS, "CreateFileW"));
}

Result<std::size_t> File::read(std::span<char> buffer) {
  if (Status error = check_input()) return error;
  DWORD got = 0;
  if (!ReadFile(handle_of(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    // The writer of a pipe went away: the end of the file.
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return last_error("ReadFile");
  }
  return static_cast<std::size_t>(got);
}

Result<std::size_t> File::read_at(std::uint64_t offset, std::span<char> buffer) {
  if (Status error = check_input()) return error;
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (!ReadFile(handle_of(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &got, &place)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return last_error("ReadFile");
  }
  return static_cast<std::size_t>(got);
}

Status File::write(std::string_view bytes, std::size_t& written) {
  written = 0;
  if (Status error = check_output()) return error;
  HANDLE handle = handle_of(handle_);
  // Every write of an appending file goes to its end, wherever another writer left it.
  if (mode_ == OpenMode::append && !seek_to(handle, 0, FILE_END)) return last_error("SetFilePointerEx");
  return write_all(handle, bytes, &written);
}

Status File::sync() {
  if (Status error = check_open()) return error;
  if (FlushFileBuffers(handle_of(handle_))) return kOk;
  // Pipes and devices have nothing to make durable.
  DWORD error = GetLastError();
  if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) return kOk;
  return error_from_win32(error, "FlushFileBuffers");
}

Result<std::uint64_t> File::size() {
  if (Status error = check_open()) return error;
  LARGE_INTEGER length;
  if (!GetFileSizeEx(handle_of(handle_), &length)) return last_error("GetFileSizeEx");
  return static_cast<std::uint64_t>(length.QuadPart);
}

Status File::seek(std::uint64_t offset) {
  if (Status error = check_open()) return error;
  if (!seek_to(handle_of(handle_), static_cast<std::int64_t>(offset), FILE_BEGIN)) return last_error("SetFilePointerEx");
  return kOk;
}

namespace {

Result<FileIdentity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return last_error("GetFileInformationByHandle");
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

Result<FileIdentity> File::identity() {
  if (Status error = check_open()) return error;
  return identity_of(handle_of(handle_));
}

Status File::truncate(std::uint64_t bytes) {
  if (Status error = check_output()) return error;
  HANDLE handle = handle_of(handle_);
  if (!seek_to(handle, static_cast<std::int64_t>(bytes), FILE_BEGIN)) return last_error("SetFilePointerEx");
  if (!SetEndOfFile(handle)) return last_error("SetEndOfFile");
  return kOk;
}

// Windows has no cut that refuses to lengthen: the length is looked at just before.
Result<CutBack> File::cut_back(std::uint64_t bytes) {
  if (Status error = check_output()) return error;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle_of(handle_), &length)) return last_error("GetFileSizeEx");
  if (static_cast<std::uint64_t>(length.QuadPart) < bytes) return CutBack::already_shorter;
  if (Status error = truncate(bytes)) return error;
  return CutBack::cut;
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

// LockFileEx waits without a bound: the lock is tried again until the bound has passed.
Status File::lock_within(std::chrono::milliseconds bound, std::chrono::milliseconds& waited) {
  return wait_for_lock([this] { return try_lock(); }, bound, waited);
}

Result<FileTime> File::get_time() {
  if (Status error = check_open()) return error;
  FILETIME written{};
  if (!GetFileTime(handle_of(handle_), nullptr, nullptr, &written)) return last_error("GetFileTime");
  std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                                 written.dwLowDateTime);
  return FileTime{ticks / kTicksPerSecond - kEpochDifference, ticks % kTicksPerSecond * 100};
}

Status File::set_time(const FileTime& time) {
  if (Status error = check_open()) return error;
  std::uint64_t ticks = static_cast<std::uint64_t>((time.seconds + kEpochDifference) * kTicksPerSecond +
                                                   time.nanoseconds / 100);
  FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  if (!SetFileTime(handle_of(handle_), nullptr, nullptr, &written)) return last_error("SetFileTime");
  return kOk;
}

// The new file keeps the access it was made with: its owner's alone.
// A new file keeps the access that its directory gives it: Windows' access lists are not
// copied here, nor are the marks, which set_marks gives.
Result<Unkept> File::take_access_of(std::string_view) {
  if (Status error = check_output()) return error;
  return Unkept{};
}

Status File::close() {
  if (Status error = check_open()) return error;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_.release());
  if (!CloseHandle(handle)) return last_error("CloseHandle");
  return kOk;
}

Status HeldFile::hold(std::string_view name) {
  // No access asked: the handle only names the file, and a device is not opened.
  HANDLE handle = CreateFileW(wide_from_cp437(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  handle_.reset(reinterpret_cast<std::intptr_t>(handle));
  return kOk;
}

Result<FileIdentity> HeldFile::identity() const {
  if (!handle_.is_open()) return Status(kFileNotOpen);
  return identity_of(handle_of(handle_));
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

Result<FileIdentity> identify(std::string_view name) {
  // No access asked: the handle only names the file (a directory too).
  HANDLE handle = CreateFileW(wide_from_cp437(name).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  Result<FileIdentity> identity = identity_of(handle);
  CloseHandle(handle);
  return identity;
}

Status remove_file(std::string_view name) {
  std::wstring path = wide_from_cp437(name);
  if (auto attributes = attributes_of(path)) {
    if (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return error_from_win32(ERROR_ACCESS_DENIED, "DeleteFileW");
    }
  }
  if (!DeleteFileW(path.c_str())) return last_error("DeleteFileW");
  return kOk;
}

// NTFS journals a file's directory entry with the file's own record, and FlushFileBuffers on
// the file commits that journal: once the file was synced, its entry has nothing left to flush.
// A replacement is made durable by MOVEFILE_WRITE_THROUGH.
Status sync_entry(std::string_view) { return kOk; }

Status sync_file(std::string_view name) {
  HANDLE handle = CreateFileW(wide_from_cp437(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  Status error = kOk;
  if (!FlushFileBuffers(handle)) {
    // Devices have nothing to make durable.
    DWORD host_error = GetLastError();
    if (host_error != ERROR_INVALID_HANDLE && host_error != ERROR_INVALID_FUNCTION && host_error != ERROR_NOT_SUPPORTED) {
      error = error_from_win32(host_error, "FlushFileBuffers");
    }
  }
  CloseHandle(handle);
  return error;
}

// Windows keeps no such mark on a directory.
bool keeps_every_name(std::string_view) { return false; }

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
    return last_error("MoveFileExW");
  }
  return kOk;
}

Result<std::uint8_t> get_attributes(std::string_view name) {
  auto found = attributes_of(wide_from_cp437(name));
  if (!found) return last_error("GetFileAttributesW");
  if (*found & FILE_ATTRIBUTE_DIRECTORY) return static_cast<std::uint8_t>(kDirectory | (*found & kReadOnly));
  return static_cast<std::uint8_t>(*found & kAttributeBits);
}

// Every Windows file system keeps the four marks, FAT and exFAT included.
Result<Unkept> set_marks(std::string_view name, std::uint8_t attributes) {
  if (Status error = set_attributes(name, attributes)) return error;
  return Unkept{};
}

Unkept file_system_lacks(std::string_view) { return {}; }

Status set_attributes(std::string_view name, std::uint8_t attributes) {
  DWORD wanted = attributes & kAttributeBits;
  if (!SetFileAttributesW(wide_from_cp437(name).c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL)) return last_error("SetFileAttributesW");
  return kOk;
}

}  // namespace dos
