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
#include <vector>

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

// An open that a signal interrupted (a FIFO's, a slow file system's) is made again, as the
// layer's other calls are.
int open_file(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int truncate_file(int fd, std::uint64_t bytes) {
  int result;
  do {
    result = ::ftruncate(fd, static_cast<off_t>(bytes));
  } while (result != 0 && errno == EINTR);
  return result;
}

// Where the chain of symbolic links that starts at `path` ends: the first name that is no
// link (missing, for a link to nothing), relative names taken from their link's directory.
std::string end_of_links(std::string path) {
  constexpr int kMostLinks = 40;  // as the kernel follows them
  for (int hop = 0; hop < kMostLinks; ++hop) {
    char target[4096];
    ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length < 0) return path;
    std::string next(target, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (!next.empty() && next.front() != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    path = std::move(next);
  }
  return path;
}

// Opens for appending, and says where the open made the file (empty: it did not): a name that
// is there is opened as it is, a name that is not is made, so that a run knows what it may
// remove again; a link to nothing makes its target, which is then what the run may remove.
int open_appending(const std::string& path, int flags, std::string& made_at) {
  flags |= O_WRONLY | O_APPEND;
  made_at.clear();
  int fd = open_file(path, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) made_at = path;
  if (fd >= 0 || errno != EEXIST) return fd;
  fd = open_file(path, flags);
  if (fd >= 0 || errno != ENOENT) return fd;
  // A link to nothing, or a name gone meanwhile: its target made here is this open's own.
  const std::string target = end_of_links(path);
  fd = open_file(target, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0) made_at = target;
  // Made by another hand meanwhile: opened as it is.
  if (fd < 0 && errno == EEXIST) fd = open_file(path, flags);
  return fd;
}

int open_for(const std::string& path, OpenMode mode, Privacy privacy, std::string& made_at) {
  int flags = O_CLOEXEC | O_NOCTTY;
  made_at.clear();
  switch (mode) {
    case OpenMode::read:
      return open_file(path, flags | O_RDONLY);
    case OpenMode::inspect: {
      // A look that leaves the access time as it was, where the kernel allows it: only to
      // the file's owner, and to root.
      int fd = open_file(path, flags | O_RDONLY | O_NONBLOCK | O_NOATIME);
      if (fd >= 0 || errno != EPERM) return fd;
      return open_file(path, flags | O_RDONLY | O_NONBLOCK);
    }
    case OpenMode::append:
      return open_appending(path, flags, made_at);
    case OpenMode::create:
      break;
  }
  if (privacy == Privacy::shared) return open_file(path, flags | O_WRONLY | O_CREAT | O_TRUNC, 0666);
  int fd = open_file(path, flags | O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    ::fchmod(fd, 0600);  // whatever the umask took away from the owner
    return fd;
  }
  if (errno != EEXIST) return -1;
  fd = open_file(path, flags | O_WRONLY | O_TRUNC);
  // A link to nothing: the opening makes its target, for its owner alone as far as the umask
  // lets (whether this open made it, it cannot tell, so it changes no mode).
  if (fd < 0 && errno == ENOENT) fd = open_file(path, flags | O_WRONLY | O_CREAT | O_TRUNC, 0600);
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
  int fd = open_file(path, flags | O_RDONLY | O_CLOEXEC | O_NOCTTY);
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

// What a name's other spellings cost to look up, against reading its directory; measured on
// ext4: a lookup of a name that is not there costs about what reading three entries does,
// opening and reading a directory about what reading 90 does, and an entry with a short name
// takes about 32 bytes of the directory's size (tmpfs counts 20 for any name).
constexpr std::uint64_t kLookupCost = 3;
constexpr std::uint64_t kReadingCost = 90;
constexpr std::uint64_t kEntryBytes = 32;
// Past this many letters a name has too many spellings to look up one by one.
constexpr std::size_t kMostLettersLookedUp = 24;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Where the ASCII letters of `name` stand.
std::vector<std::size_t> letter_places(std::string_view name) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (is_ascii_letter(name[i])) places.push_back(i);
  }
  return places;
}

// Whether looking up each spelling of a name with `letters` letters costs less than reading
// a directory of `directory_bytes`: a station directory of thousands of files is read by no run.
bool spellings_cost_less(std::size_t letters, std::uint64_t directory_bytes) {
  if (letters > kMostLettersLookedUp) return false;
  return ((std::uint64_t{1} << letters) - 1) * kLookupCost <= directory_bytes / kEntryBytes + kReadingCost;
}

// The first spelling of `last` in byte order that names an entry of the directory `start`
// leads to. Capitals sort before small letters, so counting up with the first letter as the
// highest bit, 1 for a small letter, meets the spellings in byte order, and the first found is
// the one a reading of the directory would choose.
std::optional<std::string> first_spelling_found(const std::string& start, std::string_view last) {
  const std::vector<std::size_t> places = letter_places(last);
  const std::uint64_t spellings = std::uint64_t{1} << places.size();
  std::string path = start + std::string(last);
  for (std::uint64_t spelling = 0; spelling < spellings; ++spelling) {
    for (std::size_t j = 0; j < places.size(); ++j) {
      const bool small = (spelling >> (places.size() - 1 - j)) & 1;
      char& c = path[start.size() + places[j]];
      c = static_cast<char>(small ? (c | 0x20) : (c & ~0x20));
    }
    if (path.compare(start.size(), std::string::npos, last) == 0) continue;  // looked up already
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return path.substr(start.size());
  }
  return std::nullopt;
}

// The first entry of `directory` in byte order that is `last` without regard to case.
std::optional<std::string> first_entry_matching(const std::string& directory, std::string_view last) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (same_file_name(name, last) && (!found || name < *found)) found = std::string(name);
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string find_name(std::string_view path) {
  std::string as_written(path);
  struct stat info {};
  if (as_written.empty() || ::lstat(as_written.c_str(), &info) == 0) return as_written;
  auto slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::string directory = directory_of(path);
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return as_written;
  const std::string start = slash == std::string_view::npos ? "" : std::string(path.substr(0, slash + 1));
  std::optional<std::string> found =
      spellings_cost_less(letter_places(last).size(), static_cast<std::uint64_t>(info.st_size))
          ? first_spelling_found(start, last)
          : first_entry_matching(directory, last);
  if (!found) return as_written;
  return start + *found;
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
  std::string made_at;
  int fd = open_for(path, mode, privacy, made_at);
  if (fd < 0) return last_error("open", path);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (S_ISDIR(info.st_mode) || (mode == OpenMode::inspect && !S_ISREG(info.st_mode)))) {
    ::close(fd);
    return error_from_errno(S_ISDIR(info.st_mode) ? EISDIR : EACCES, "open");
  }
  handle_.reset(fd);
  mode_ = mode;
  made_ = !made_at.empty();
  made_name_ = std::move(made_at);
  reads_back_ = false;
  return kOk;
}

namespace {

// Opens `path` to be emptied where it stands, if it is a regular file that no other name
// shares, reached without following a link: -1 with errno 0 when it is not such a file.
int open_lone_file(const std::string& path) {
  int fd = open_file(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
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
        if (truncate_file(fd, 0) != 0) {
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
    int fd = open_file(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return last_error("open", path);
    handle_.reset(fd);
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
  auto make = [this](const std::string& path) -> NameTry {
    int fd = open_file(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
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
  if (truncate_file(descriptor(handle_), bytes) != 0) return last_error("ftruncate");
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
    restore();
    ::sigaction(SIGXFSZ, &signal_, nullptr);
  }
  // Raises a lowered limit back; false when the host refuses (the hard limit was lowered
  // meanwhile), and the process then works under the lowered one.
  bool restore() {
    if (!lowered_) return true;
    lowered_ = ::setrlimit(RLIMIT_FSIZE, &limit_) != 0;
    return !lowered_;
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
  const bool cut = truncate_file(fd, bytes) == 0;
  const int cut_error = errno;
  // Every later write of the run would fail under the lowered limit, and say so wrongly.
  if (!limit.restore()) return last_error("setrlimit");
  if (cut) return CutBack::cut;
  if (cut_error != EFBIG) return error_from_errno(cut_error, "ftruncate");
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

Status File::lock_within(std::chrono::milliseconds bound, std::chrono::milliseconds& waited) {
  if (Status error = check_open()) return error;
  return lock_descriptor_within(descriptor(handle_), bound, waited);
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

namespace {

// How a file system without owners, modes or extended attributes answers a call to set one
// (fusefat: ENOSYS; exFAT: EPERM even to root, ENOTSUP; a CIFS share): it has none to set.
bool lacks(int error) { return error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM; }

Status take_owner(int fd, const struct stat& wanted, Unkept& unkept) {
  if (::fchown(fd, wanted.st_uid, wanted.st_gid) != 0) {
    if (!lacks(errno)) return last_error("fchown");
    // Only root may give a file away; anyone else's new file stays theirs, as it always has.
    if (errno == EPERM && ::geteuid() != 0) return kOk;
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) return last_error("fstat");
  if (now.st_uid != wanted.st_uid || now.st_gid != wanted.st_gid) unkept.owner = true;
  return kOk;
}

// A file system may take the call and keep a mode of its own (exFAT shows every file 0777).
Status take_mode(int fd, const struct stat& wanted, Unkept& unkept) {
  const mode_t mode = wanted.st_mode & 0777;
  if (::fchmod(fd, mode) != 0 && !lacks(errno)) return last_error("fchmod");
  struct stat now {};
  if (::fstat(fd, &now) != 0) return last_error("fstat");
  if ((now.st_mode & 0777) != mode) unkept.mode = true;
  return kOk;
}

enum class Copied { always, where_allowed, never };

// The extended attributes a new file takes from the one it replaces, as `cp --preserve=all`
// takes them: the users' own, the access list, the security labels where the host lets this
// user set them. The DOS marks are set apart (the day's file is hidden alone); trusted.* and a
// directory's default access list are not a file's own.
Copied copied(std::string_view attribute) {
  if (attribute == kAttributeName) return Copied::never;
  if (attribute.starts_with("user.") || attribute == "system.posix_acl_access") return Copied::always;
  if (attribute.starts_with("security.")) return Copied::where_allowed;
  return Copied::never;
}

// The names of `path`'s extended attributes, each ended by a NUL; none where its file system
// keeps none. The list can grow between the two calls: asked again.
Result<std::string> attribute_names(const std::string& path) {
  for (;;) {
    ssize_t length = ::llistxattr(path.c_str(), nullptr, 0);
    if (length < 0) return lacks(errno) ? Result<std::string>(std::string()) : last_error("llistxattr", path);
    std::string names(static_cast<std::size_t>(length), '\0');
    if (length == 0) return names;
    length = ::llistxattr(path.c_str(), names.data(), names.size());
    if (length >= 0) {
      names.resize(static_cast<std::size_t>(length));
      return names;
    }
    if (errno != ERANGE) return last_error("llistxattr", path);
  }
}

// One attribute's value, or none where it went meanwhile.
Result<std::optional<std::string>> attribute_value(const std::string& path, const char* attribute) {
  for (;;) {
    ssize_t length = ::lgetxattr(path.c_str(), attribute, nullptr, 0);
    if (length < 0) {
      if (errno == ENODATA) return std::optional<std::string>();
      return last_error("lgetxattr", path);
    }
    std::string value(static_cast<std::size_t>(length), '\0');
    length = ::lgetxattr(path.c_str(), attribute, value.data(), value.size());
    if (length >= 0) {
      value.resize(static_cast<std::size_t>(length));
      return std::optional<std::string>(std::move(value));
    }
    if (errno == ENODATA) return std::optional<std::string>();
    if (errno != ERANGE) return last_error("lgetxattr", path);
  }
}

Status take_attributes(int fd, const std::string& path, Unkept& unkept) {
  Result<std::string> names = attribute_names(path);
  if (!names.ok()) return names.status();
  for (std::size_t at = 0; at < names->size();) {
    const std::string attribute(names->c_str() + at);
    at += attribute.size() + 1;
    const Copied how = copied(attribute);
    if (how == Copied::never) continue;
    Result<std::optional<std::string>> value = attribute_value(path, attribute.c_str());
    if (!value.ok()) return value.status();
    if (!*value) continue;
    const std::string& bytes = **value;
    if (::fsetxattr(fd, attribute.c_str(), bytes.data(), bytes.size(), 0) == 0) continue;
    if (how == Copied::where_allowed && (errno == EPERM || errno == EACCES)) continue;
    if (!lacks(errno)) return last_error("fsetxattr");
    unkept.attributes = true;
  }
  return kOk;
}

}  // namespace

Result<Unkept> File::take_access_of(std::string_view name) {
  if (Status error = check_output()) return error;
  const std::string path = find_name(name);
  auto info = stat_of(path);
  if (!info) return last_error("stat", path);
  const int fd = descriptor(handle_);
  Unkept unkept;
  if (Status error = take_owner(fd, *info, unkept)) return error;
  // The mode before the access list: setting the list sets the mode's group bits to its mask.
  if (Status error = take_mode(fd, *info, unkept)) return error;
  if (Status error = take_attributes(fd, path, unkept)) return error;
  return unkept;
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
  int fd = open_file(path, O_PATH | O_CLOEXEC);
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

bool keeps_every_name(std::string_view name) {
  struct statx marks {};
  const std::string directory = directory_of(find_name(name));
  if (::statx(AT_FDCWD, directory.c_str(), 0, 0, &marks) != 0) return false;
  return (marks.stx_attributes & marks.stx_attributes_mask & STATX_ATTR_APPEND) != 0;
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

Result<Unkept> set_marks(std::string_view name, std::uint8_t attributes) {
  std::string path = find_name(name);
  auto info = stat_of(path);
  if (!info) return last_error("stat", path);
  const mode_t mode = info->st_mode & 07777;
  const mode_t wanted = (attributes & kReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  char value[8];
  int length = std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(attributes & (kStoredBits | kReadOnly)));
  Unkept unkept;
  auto store_byte = [&]() -> Status {
    if (::setxattr(path.c_str(), kAttributeName, value, static_cast<std::size_t>(length), 0) == 0) return kOk;
    // A file system that keeps no attribute bytes has none to set: its files read as archive.
    if (errno != ENOTSUP && errno != ENOSYS) return last_error("setxattr", path);
    unkept.marks = (attributes & (kHidden | kSystem)) != 0;
    return kOk;
  };
  // A mode that is already as wanted is not set again: a file system without modes refuses
  // the call (fusefat), or takes it and keeps its own (exFAT).
  auto store_mode = [&]() -> Status {
    if (wanted == mode) return kOk;
    if (::chmod(path.c_str(), wanted) != 0) {
      if (errno != ENOSYS && errno != ENOTSUP) return last_error("chmod", path);
      unkept.marks = true;
      return kOk;
    }
    auto now = stat_of(path);
    if (!now) return last_error("stat", path);
    if ((now->st_mode & 07777) != wanted) unkept.marks = true;
    return kOk;
  };
  // The byte is written while the file is still writable for its owner.
  Status first = (attributes & kReadOnly) ? store_byte() : store_mode();
  Status second = (attributes & kReadOnly) ? store_mode() : store_byte();
  if (first) return first;
  if (second) return second;
  return unkept;
}

Status set_attributes(std::string_view name, std::uint8_t attributes) { return set_marks(name, attributes).status(); }

Unkept file_system_lacks(std::string_view name) {
  Unkept unkept;
  const std::string directory = directory_of(find_name(name));
  char byte = 0;
  if (::getxattr(directory.c_str(), kAttributeName, &byte, 0) < 0 && (errno == ENOTSUP || errno == ENOSYS)) {
    unkept.marks = true;
    unkept.attributes = true;
  }
  return unkept;
}

}  // namespace dos
