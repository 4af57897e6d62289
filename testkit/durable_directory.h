// A station directory as a power cut leaves it and as a kill leaves it, replayed from the
// system calls of a real run. A file's content and extended attributes become durable only
// at its fsync (its content alone at fdatasync), and a name that a run makes, removes or
// renames only at an fsync of the directory: what the run did not make durable is gone after
// a power cut. A kill leaves everything done so far. Modes, owners and times are not modelled.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system_call_trace.h"

namespace testkit {

struct FileImage {
  std::string data;
  std::map<std::string, std::string> attributes;  // extended attributes: name, value
  bool operator==(const FileImage&) const = default;
};

// The regular files of a directory by name.
using DirectoryImage = std::map<std::string, FileImage>;

// The regular files of `directory` with their "user." attributes.
DirectoryImage read_image(const std::string& directory);
// Writes `image` into the empty directory `directory`.
void write_image(const DirectoryImage& image, const std::string& directory);

class DurableDirectory {
 public:
  // The calls that run_traced records for the model: every call by which a run could change
  // a file, so that one the model cannot follow is refused rather than missed.
  // A "?" lets a host without one of them (open, say, on arm64) trace the rest.
  static constexpr const char* kTracedCalls =
      "?open,?openat,?creat,?close,?write,?pwrite64,?writev,?pwritev,?pwritev2,?lseek,?ftruncate,"
      "?truncate,?fallocate,?fsync,?fdatasync,?sync,?syncfs,?rename,?renameat,?renameat2,?unlink,"
      "?unlinkat,?link,?linkat,?symlink,?symlinkat,?mkdir,?mkdirat,?rmdir,?mknod,?mknodat,"
      "?setxattr,?lsetxattr,?fsetxattr,?removexattr,?lremovexattr,?fremovexattr,?dup,?dup2,?dup3,"
      "?fcntl,?copy_file_range,?sendfile,?splice,?mmap";

  // `directory` as it stands, all of it durable, is the state before the run; the run's
  // relative names are taken from there.
  explicit DurableDirectory(const std::string& directory);

  // Follows one call. False, with `error`, for a call on the directory that the model cannot
  // follow; `changed` says whether the call touched the directory.
  bool apply(const SystemCall& call, bool& changed, std::string& error);

  DirectoryImage crash_state() const;
  DirectoryImage kill_state() const;

 private:
  struct Inode {
    FileImage now, durable;
  };
  struct OpenFile {
    int inode = -1;  // -1: the directory itself
    bool append = false;
    std::uint64_t offset = 0;
  };
  enum class Place { directory, file, outside, below };

  Place place_of(const std::string& path, std::string& name) const;
  std::string resolve(const std::string& directory_argument, const std::string& path) const;
  bool open(const SystemCall& call, int flags_argument, bool& changed, std::string& error);
  bool write(const SystemCall& call, bool positioned, bool& changed, std::string& error);
  bool sync(const SystemCall& call, bool data_only, bool& changed, std::string& error);
  bool rename(const SystemCall& call, bool& changed, std::string& error);
  bool unlink(const SystemCall& call, bool& changed, std::string& error);
  bool set_attribute(const SystemCall& call, bool& changed, std::string& error);
  bool duplicate(const SystemCall& call, std::string& error);
  OpenFile* open_file(const std::string& argument);

  std::string directory_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> names_, durable_names_;
  // A duplicated descriptor shares its open file, and with it the position.
  std::map<long long, std::shared_ptr<OpenFile>> open_;
};

// How many states a replay handed over to be checked.
struct ReplayCount {
  int steps = 0;  // calls that changed the directory
  int crash_states = 0;
  int kill_states = 0;
};

// Replays `calls` on `model`, handing `check` the crash state and the kill state before the
// first call and after every call that changed the directory, each state once where it is the
// same as the one before it; `when` names the state and the call, for a failure message.
// `error` tells of a call that the model cannot follow; the replay stops there.
ReplayCount replay(const std::vector<SystemCall>& calls, DurableDirectory& model,
                   const std::function<void(const DirectoryImage& state, const std::string& when)>& check,
                   std::string& error);

}  // namespace testkit
