#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "error_codes.h"
#include "host_posix.h"
#include "new_file.h"

namespace dos {
namespace {

// Where DOS and Windows clients of a directory (Samba, Wine) keep the attribute byte.
constexpr const char* kAttributeName = "user.DOSATTRIB";
// The bits that live in the extended attribute; read-only is the file mode's.
constexpr std::uint8_t kStoredBits = kHidden | kSystem | kArchive;

std::optional<struct stat> stat_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// A file without any write permission is read-only for DOS, whoever runs the program.
bool read_only(const struct stat& info) { return (info.st_mode & 0222) == 0; }

Status last_error(HostCall operation, std::string_view path = {}) { return error_from_errno(errno, operation, path); }

// Opens for appending, and says whether the open made the file: a name that is there is
// opened as it is, a name that is not is made, so that a run knows what it may remove again.
int open_appending(const std::string& path, int flags, bool& made) {
  flags |= O_WRONLY | O_APPEND;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  made = fd >= 0;
  if (fd >= 0 || errno != EEXIST) return fd;
  fd = ::open(path.c_str(), flags);
  // Gone meanwhile, or a link to nothing: made by this open or not, it cannot tell.
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), flags | O_CREAT, 0666);
  return fd;
}

int open_for(const std::string& path, OpenMode mode, Privacy privacy, bool& made) {
  int flags = O_CLOEXEC | O_NOCTTY;
  made = false;
  switch (mode) {
    case OpenMode::read:
      return ::open(path.c_str(), flags | O_RDONLY);
    case OpenMode::inspect: {
      // A look that leaves the access time as it was, where the kernel allows it: only to
      // the file's owner, and to root.
      int fd = ::open(path.c_str(), flags | O_RDONLY | O_NONBLOCK | O_NOATIME);
      if (fd >= 0 || errno != EPERM) return fd;
      return ::open(path.c_str(), flags | O_RDONLY | O_NONBLOCK);
    }
    case OpenMode::append:
      return open_appending(path, flags, made);
    case OpenMode::create:
      break;
  }
  if (privacy == Privacy::shared) return ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);  // whatever the umask took away from the owner
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = ::open(path.c_str(), flags | O_WRONLY | O_TRUNC);
  // A link to nothing: the opening makes its target, for its owner alone as far as the umask
  // lets (whether this open made it, it cannot tell, so it changes no mode).
  if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_TRUNC, 0600);
  return fd;
}

int descriptor(const Handle& handle) { return static_cast<int>(handle.get()); }

// fsync as the layer takes it: a descriptor that has nothing to make durable (a pipe, a
// device, a file system that keeps nothing) is no failure.
Status sync_descriptor(int fd) {
  if (::fsync(fd) == 0) return kOk;
  if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return kOk;
  return last_error("fsync");
}

// Syncs what `path` names through a descriptor of its own.
Status sync_path(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A directory that its user may write but not read cannot be opened to be synced: the
    // run goes on with what the host can do, rather than fail on every run.
    if (errno == EACCES && (flags & O_DIRECTORY)) return kOk;
    return last_error("open", path);
  }
  Status error = sync_descriptor(fd);
  ::close(fd);
  return error;
}

}  // namespace

std::string find_name(std::string_view path) {
  std::string as_written(path);
  struct stat info {};
  if (as_written.empty() || ::lstat(as_written.c_str(), &info) == 0) return as_written;
  auto slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string directory = directory_of(path);
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return as_written;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (same_file_name(name, last) && (!found || name < *found)) found = std::string(name);
  }
  ::closedir(dir);
  if (!found) return as_written;
  return slash == std::string_view::npos ? *found : std::string(path.substr(0, slash + 1)) + *found;
}

Status File::open(std::string_view name, OpenMode mode, Privacy privacy) {
  handle_.reset();
  std::string path = find_name(name);
  if (path.empty()) return kFileNotFound;
  if (auto info = stat_of(path)) {
    if (S_ISDIR(info->st_mode)) return error_from_errno(EISDIR, "open");
    if (mode == OpenMode::inspect && !S_ISREG(info->st_mode)) return error_from_errno(EACCES, "open");
    if (S_ISREG(info->st_mode) && mark_refuses(mode, read_only(*info) ? kReadOnly : 0)) {
      return error_from_errno(EACCES, "open");
    }
  }
  bool made = false;
  int fd = open_for(path, mode, privacy, made);
  if (fd < 0) return last_error("open", path);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || (mode == OpenMode::inspect && !S_ISREG(info.st_mode)))) {
    ::close(fd);
    return error_from_errno(S_ISDIR(info.st_mode) ? EISDIR : EACCES, "open");
  }
  handle_.reset(fd);
  mode_ = mode;
  made_ = made;
  reads_back_ = false;
  return kOk;
}

namespace {

// Opens `path` to be emptied where it stands, if it is a regular file that no other name
// shares, reached without following a link: -1 with errno 0 when it is not such a file.
int open_lone_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fd;
  struct stat held {};
  // Checked on the descriptor: another hand may have linked it since it was looked at.
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1) return fd;
  ::close(fd);
  errno = 0;
  return -1;
}

}  // namespace

Status File::make_own(std::string_view name) {
  handle_.reset();
  reads_back_ = false;
  const std::string path = find_name(name);
  if (path.empty()) return kFileNotFound;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return error_from_errno(EISDIR, "open");
    if (S_ISREG(info.st_mode) && info.st_nlink == 1) {
      if (read_only(info)) return error_from_errno(EACCES, "open");
      int fd = open_lone_file(path);
      if (fd < 0 && errno != 0) return last_error("open", path);
      if (fd >= 0) {
        if (::ftruncate(fd, 0) != 0) {
          Status error = last_error("ftruncate");
          ::close(fd);
          return error;
        }
        handle_.reset(fd);
      }
    }
    // A link, a second name, a FIFO or a device: the name goes, what it led to stays.
    if (!handle_.is_open() && ::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error("unlink", path);
  } else if (errno != ENOENT) {
    return last_error("open", path);
  }
  if (!handle_.is_open()) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return last_error("open", path);
    handle_.reset(fd);
  }
  mode_ = OpenMode::create;
  made_ = false;
  reads_back_ = true;
  return kOk;
}

Result<std::string> File::create_beside(std::string_view name) {
  handle_.reset();
  reads_back_ = false;
  auto make = [this](const std::string& path) -> NameTry {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
      const bool taken = errno == EEXIST;
      return {last_error("open", path), taken};
    }
    ::fchmod(fd, 0600);  // whatever the umask took away from the owner
    handle_.reset(fd);
    mode_ = OpenMode::create;
    return {};
  };
  return make_new_file(directory_of(find_name(name)) + "/", static_cast<unsigned>(::getpid()), make,
                       error_from_errno(EEXIST, "open"));
}

Result<std::size_t> File::read(std::span<char> buffer) {
  if (Status error = check_input()) return error;
  for (;;) {
    ssize_t got = ::read(descriptor(handle_), buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return last_error("read");
  }
}

Result<std::size_t> File::read_at(std::uint64_t offset, std::span<char> buffer) {
  if (Status error = check_input()) return error;
  for (;;) {
    ssize_t got = ::pread(descriptor(handle_), buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return last_error("pread");
  }
}

Status File::write(std::string_view bytes, std::size_t& written) {
  written = 0;
  if (Status error = check_output()) return error;
  return write_all(descriptor(handle_), bytes, &written);
}

Status File::sync() {
  if (Status error = check_open()) return error;
  return sync_descriptor(descriptor(handle_));
}

Result<std::uint64_t> File::size() {
  if (Status error = check_open()) return error;
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return last_error("fstat");
  return static_cast<std::uint64_t>(info.st_size);
}

Status File::seek(std::uint64_t offset) {
  if (Status error = check_open()) return error;
  if (::lseek(descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return last_error("lseek");
  return kOk;
}

namespace {

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

Result<FileIdentity> File::identity() {
  if (Status error = check_open()) return error;
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return last_error("fstat");
  return identity_of(info);
}

Status File::truncate(std::uint64_t bytes) {
  if (Status error = check_output()) return error;
  if (::ftruncate(descriptor(handle_), static_cast<off_t>(bytes)) != 0) return last_error("ftruncate");
  return kOk;
}

namespace {

// The file-size limit, for the process, as long as this lives; and SIGXFSZ ignored, so that
// a call past the limit fails rather than ends the run.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &signal_);
    ::getrlimit(RLIMIT_FSIZE, &limit_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    if (lowered_) ::setrlimit(RLIMIT_FSIZE, &limit_);
    ::sigaction(SIGXFSZ, &signal_, nullptr);
  }
  // Whether a file may reach `bytes` under the limit.
  bool allows(std::uint64_t bytes) const { return limit_.rlim_cur == RLIM_INFINITY || bytes <= limit_.rlim_cur; }
  // Lowers the limit to `bytes`, where it is higher; false when the host refuses.
  bool lower_to(std::uint64_t bytes) {
    if (!allows(bytes + 1)) return true;
    struct rlimit lowered = limit_;
    lowered.rlim_cur = static_cast<rlim_t>(bytes);
    lowered_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    return lowered_;
  }

 private:
  struct rlimit limit_ {RLIM_INFINITY, RLIM_INFINITY};
  struct sigaction signal_ {};
  bool lowered_ = false;
};

}  // namespace

// The host lengthens no file past the file-size limit, and checks the file's length for that
// in the same step as the cut: with the limit just below the cut's length, the cut can only
// shorten the file, whatever another hand does to it meanwhile.
Result<CutBack> File::cut_back(std::uint64_t bytes) {
  if (Status error = check_output()) return error;
  int fd = descriptor(handle_);
  FileSizeLimit limit;
  if (bytes > 0 && !limit.lower_to(bytes - 1)) return last_error("setrlimit");
  if (::ftruncate(fd, static_cast<off_t>(bytes)) == 0) return CutBack::cut;
  if (errno != EFBIG) return last_error("ftruncate");
  return CutBack::already_shorter;
}

Status File::reserve(std::uint64_t offset, std::uint64_t bytes) {
  if (Status error = check_output()) return error;
  if (bytes == 0) return kOk;
  if (!FileSizeLimit().allows(offset + bytes)) return error_from_errno(EFBIG, "fallocate");
  int fd = descriptor(handle_);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return last_error("fstat");
  if (!S_ISREG(info.st_mode)) return kOk;
  for (;;) {
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(bytes)) == 0) return kOk;
    if (errno != EINTR) break;
  }
  // A file system that cannot reserve (NFS before 4.2, some FUSE ones): the writes will tell.
  if (errno == EOPNOTSUPP || errno == ENOSYS) return kOk;
  return last_error("fallocate");
}

Status File::lock() {
  if (Status error = check_open()) return error;
  return lock_descriptor(descriptor(handle_), true);
}

Status File::try_lock() {
  if (Status error = check_open()) return error;
  return lock_descriptor(descriptor(handle_), false);
}

Result<FileTime> File::get_time() {
  if (Status error = check_open()) return error;
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return last_error("fstat");
  return FileTime{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

Status File::set_time(const FileTime& time) {
  if (Status error = check_open()) return error;
  timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds)}};
  if (::futimens(descriptor(handle_), times) != 0) return last_error("futimens");
  return kOk;
}

Status File::take_access_of(std::string_view name) {
  if (Status error = check_output()) return error;
  auto info = stat_of(find_name(name));
  if (!info) return last_error("stat");
  int fd = descriptor(handle_);
  // Only root may give a file away; anyone else's new file stays theirs.
  if (::fchown(fd, info->st_uid, info->st_gid) != 0 && errno != EPERM) return last_error("fchown");
  if (::fchmod(fd, info->st_mode & 0777) != 0) return last_error("fchmod");
  return kOk;
}

Status File::close() {
  if (Status error = check_open()) return error;
  int fd = static_cast<int>(handle_.release());
  if (::close(fd) != 0 && errno != EINTR) return last_error("close");
  return kOk;
}

Status HeldFile::hold(std::string_view name) {
  std::string path = find_name(name);
  // O_PATH: neither reads nor writes, so a FIFO waits for nothing and a device is not opened.
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return last_error("open", path);
  handle_.reset(fd);
  return kOk;
}

Result<FileIdentity> HeldFile::identity() const {
  if (!handle_.is_open()) return Status(kFileNotOpen);
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return last_error("fstat");
  return identity_of(info);
}

bool host_can_name(std::string_view name) { return name.find('\0') == std::string_view::npos; }

bool names_device(std::string_view) { return false; }

Result<FileIdentity> identify(std::string_view name) {
  std::string path = find_name(name);
  auto info = stat_of(path);
  if (!info) return last_error("stat", path);
  return identity_of(*info);
}

Status remove_file(std::string_view name) {
  std::string path = find_name(name);
  if (auto info = stat_of(path)) {
    if (S_ISDIR(info->st_mode)) return error_from_errno(EISDIR, "unlink");
    if (read_only(*info)) return error_from_errno(EACCES, "unlink");
  }
  if (::unlink(path.c_str()) != 0) return last_error("unlink", path);
  return kOk;
}

Status sync_entry(std::string_view name) { return sync_path(directory_of(find_name(name)), O_DIRECTORY); }

Status sync_file(std::string_view name) {
  std::string path = find_name(name);
  // Without waiting for a writer, should the name be a FIFO.
  if (Status error = sync_path(path, O_NONBLOCK)) return error;
  return sync_entry(path);
}

EntryKind entry_kind(std::string_view name) {
  std::string path = find_name(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ELOOP) return EntryKind::loop;
    auto directory = errno == ENOENT ? stat_of(directory_of(path)) : std::nullopt;
    return directory && S_ISDIR(directory->st_mode) ? EntryKind::none : EntryKind::unreachable;
  }
  if (S_ISLNK(info.st_mode)) {
    auto target = stat_of(path);
    // A link to nothing yet: what writes it makes its target.
    if (!target) {
      if (errno == ELOOP) return EntryKind::loop;
      return errno == ENOENT ? EntryKind::shared_file : EntryKind::unreachable;
    }
    // Whatever the link leads to, the link's own name must keep leading there.
    if (S_ISREG(target->st_mode)) return EntryKind::shared_file;
    info = *target;
  }
  if (S_ISDIR(info.st_mode)) return EntryKind::directory;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return EntryKind::pipe;
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return EntryKind::device;
  return info.st_nlink == 1 ? EntryKind::lone_file : EntryKind::shared_file;
}

Status replace_file(std::string_view replacement, std::string_view name) {
  std::string from(replacement), to = find_name(name);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error("rename", to);
  return kOk;
}

Result<std::uint8_t> get_attributes(std::string_view name) {
  std::string path = find_name(name);
  auto info = stat_of(path);
  if (!info) return last_error("stat", path);
  std::uint8_t attributes = 0;
  if (S_ISDIR(info->st_mode)) {
    attributes = kDirectory;
  } else {
    attributes = kArchive;  // a file without a stored byte was written as DOS marks it
    // Samba keeps a binary record after the text, so the value can be long: take all of it.
    ssize_t length = ::getxattr(path.c_str(), kAttributeName, nullptr, 0);
    std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    ssize_t got = value.empty() ? -1 : ::getxattr(path.c_str(), kAttributeName, value.data(), value.size());
    if (got > 0) {
      value.resize(static_cast<std::size_t>(got));
      // A NUL the writer added, and what follows it, is no part of the number.
      attributes = static_cast<std::uint8_t>(std::strtoul(value.c_str(), nullptr, 0) & kStoredBits);
    }
  }
  if (read_only(*info)) attributes |= kReadOnly;
  return attributes;
}

Status set_attributes(std::string_view name, std::uint8_t attributes) {
  std::string path = find_name(name);
  auto info = stat_of(path);
  if (!info) return last_error("stat", path);
  mode_t mode = info->st_mode & 07777;
  mode_t wanted = (attributes & kReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  char value[8];
  int length = std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(attributes & (kStoredBits | kReadOnly)));
  auto store_byte = [&]() -> Status {
    if (::setxattr(path.c_str(), kAttributeName, value, static_cast<std::size_t>(length), 0) == 0) return kOk;
    // A file system that keeps no attribute bytes has none to set: its files read as archive.
    return errno == ENOTSUP ? kOk : last_error("setxattr", path);
  };
  auto store_mode = [&]() -> Status { return ::chmod(path.c_str(), wanted) == 0 ? kOk : last_error("chmod", path); };
  // The byte is written while the file is still writable for its owner.
  Status first = (attributes & kReadOnly) ? store_byte() : store_mode();
  Status second = (attributes & kReadOnly) ? store_mode() : store_byte();
  return first ? first : second;
}

}  // namespace dos
