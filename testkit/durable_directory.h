// A station directory as a power cut leaves it and as a kill leaves it, replayed from the
// system calls of a real run. A file's content and extended attributes become durable at its
// fsync (its content alone at fdatasync), and a name that a run makes, removes or renames at
// an fsync of the directory. Until then a change may or may not have reached the disk: a power
// cut keeps the changes not yet synced in the order the run made them, up to any one of them,
// so that each prefix of them is a state the run must survive (none kept, and all of them,
// which is what a kill leaves, are the two ends). Modes, owners and times are not modelled.
// Nor is a reordering within one file: a change keeps its data and the file's length together,
// where ext4 may write an append's new length first and leave NUL bytes in its place; such a
// state is never among those checked.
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
  auto operator<=>(const FileImage&) const = default;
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
  // follow; `changed` says whether the call changed what a power cut or a kill would leave.
  bool apply(const SystemCall& call, bool& changed, std::string& error);

  // Every state a power cut can leave now, one per prefix of the unsynced changes: first
  // the durable state alone, last the kill state. `kept` names, for each, the last change it
  // keeps.
  std::vector<DirectoryImage> crash_states(std::vector<std::string>* kept = nullptr) const;
  // What is durable whatever the disk kept: every unsynced change lost.
  DirectoryImage crash_state() const { return state_with(0); }
  DirectoryImage kill_state() const { return state_with(unsynced_.size()); }

 private:
  struct Inode {
    FileImage now, durable;
  };
  struct OpenFile {
    int inode = -1;  // -1: the directory itself
    bool append = false;
    std::uint64_t offset = 0;
  };
  // A change that a power cut may lose. A name's change is made durable by the directory's
  // sync, a file's by its own; each holds what the name or the file became.
  struct Change {
    enum class Kind { name, data, attributes } kind;
    std::string name;     // kind name: the name given, empty for none
    std::string removed;  // kind name: the name taken away (a rename's old one), empty for none
    int inode = -1;       // what the name given stands for; the file changed
    FileImage file;    // the file's data or attributes after the change
    std::string what;  // for a failure message
  };
  enum class Place { directory, file, outside, below };
  using Follow = bool (DurableDirectory::*)(const SystemCall&, std::string& error);

  static Follow follower(const std::string& call_name);
  DirectoryImage state_with(std::size_t kept) const;
  void record(Change change);
  void make_durable(int inode, bool data_only);
  void make_names_durable();
  void set_name(const std::string& name, const std::string& removed, int inode, const std::string& what);
  void set_data(int inode, std::string data, const std::string& what);

  Place place_of(const std::string& path, std::string& name) const;
  std::string resolve(const std::string& directory_argument, const std::string& path) const;
  std::string name_of(int inode) const;
  bool touches(const SystemCall& call);
  bool open(const SystemCall& call, std::string& error);
  bool write(const SystemCall& call, std::string& error);
  bool sync(const SystemCall& call, std::string& error);
  bool rename(const SystemCall& call, std::string& error);
  bool unlink(const SystemCall& call, std::string& error);
  bool set_attribute(const SystemCall& call, std::string& error);
  bool duplicate(const SystemCall& call, std::string& error);
  bool close(const SystemCall& call, std::string& error);
  bool seek(const SystemCall& call, std::string& error);
  bool truncate(const SystemCall& call, std::string& error);
  bool reserve(const SystemCall& call, std::string& error);
  bool control(const SystemCall& call, std::string& error);
  bool map(const SystemCall& call, std::string& error);
  OpenFile* open_file(const std::string& argument);

  std::string directory_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> names_, durable_names_;
  std::vector<Change> unsynced_;  // in the order the run made them
  // A duplicated descriptor shares its open file, and with it the position.
  std::map<long long, std::shared_ptr<OpenFile>> open_;
};

// How many states a replay handed over to be checked.
struct ReplayCount {
  int steps = 0;         // calls that changed the directory
  int crash_states = 0;  // distinct states a power cut could leave, the kill states among them
  int kill_states = 0;   // distinct states a kill could leave
  int checked = 0;       // distinct states handed over
};

// Replays `calls` on `model`, handing `check` every crash state and the kill state before the
// first call and after every call that changed the directory, each distinct state once;
// `when` names the state and the call, for a failure message.
// `error` tells of a call that the model cannot follow; the replay stops there.
ReplayCount replay(const std::vector<SystemCall>& calls, DurableDirectory& model,
                   const std::function<void(const DirectoryImage& state, const std::string& when)>& check,
                   std::string& error);

}  // namespace testkit
