/*
 * Replays a run's traced system calls on an in-memory copy of a directory and works out what an
 * interruption after each call could leave. apply passes a call to the handler that follower
 * picks; a handler that alters something updates the present state and queues a Change, while a
 * sync copies the present state to the durable one and drops the changes it settles. state_with
 * rebuilds an image from the durable state plus the first queued changes. Names and open files
 * refer to inodes by index, so inodes_ must neither shrink nor be reordered. Calls must arrive in
 * the run's order.
 */
#include "durable_directory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/xattr.h>

#include <filesystem>
#include <optional>
#include <set>

#include "temp_dir.h"

namespace testkit {
namespace {

namespace fs = std::filesystem;

// The fcntl commands that yield a new descriptor; control compares them with the command number in
// the trace.
constexpr long long kDuplicate = F_DUPFD, kDuplicateClosing = F_DUPFD_CLOEXEC;
constexpr long long kRenameExchange = 2;  // RENAME_EXCHANGE

// Asks for the length first, then reads. A failed call gives -1, which must not reach the cast to
// size_t, where it would become a huge length; a failure and a file without attributes both give
// "".
std::string attribute_list(const std::string& path) {
  ssize_t length = ::listxattr(path.c_str(), nullptr, 0);
  std::string names(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (!names.empty()) {
    length = ::listxattr(path.c_str(), names.data(), names.size());
    // The list can change between the two calls: if it shrank, the string is cut to what was read;
    // if it outgrew the buffer, the second call fails and the result is empty.
    names.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  return names;
}

// Works in two steps as attribute_list does. An empty value and one that cannot be read both come
// back as "".
std::string attribute_value(const std::string& path, const std::string& name) {
  ssize_t length = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
  std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (!value.empty()) {
    length = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
    value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  return value;
}

}  // namespace

DirectoryImage read_image(const std::string& directory) {
  DirectoryImage image;
  for (const auto& entry : fs::directory_iterator(directory)) {
    // symlink_status does not follow links, so a symbolic link to a regular file is left out, just
    // as a subdirectory is.
    if (!fs::is_regular_file(entry.symlink_status())) continue;
    const std::string path = entry.path();
    FileImage& file = image[entry.path().filename()];
    file.data = read_file(path);
    std::string names = attribute_list(path);
    // Each name in the list ends with a NUL, where c_str() + start stops. For "user.a\0user.bc\0"
    // the first name has 6 characters, so start moves to 7, then to 15, the list's size, and the
    // loop ends.
    for (std::size_t start = 0; start < names.size();) {
      std::string name = names.c_str() + start;
      start += name.size() + 1;
      if (name.starts_with("user.")) file.attributes[name] = attribute_value(path, name);
    }
  }
  return image;
}

void write_image(const DirectoryImage& image, const std::string& directory) {
  for (const auto& [name, file] : image) {
    const std::string path = directory + "/" + name;
    // The file has to exist before setxattr can attach anything to it.
    write_file(path, file.data);
    for (const auto& [attribute, value] : file.attributes) {
      ::setxattr(path.c_str(), attribute.c_str(), value.data(), value.size(), 0);
    }
  }
}

// The path is made canonical because place_of compares paths as text; a symbolic link left in
// directory_ would make the run's resolved paths look as if they lay outside.
DurableDirectory::DurableDirectory(const std::string& directory) : directory_(fs::canonical(directory)) {
  for (auto& [name, file] : read_image(directory_)) {
    // The size before push_back is the index that the new inode is about to get.
    names_[name] = static_cast<int>(inodes_.size());
    inodes_.push_back({file, file});
  }
  durable_names_ = names_;
}

// Starts from the durable names and contents and applies the first `kept` unsynced changes in
// order. Each change holds the full value after it, so a later one simply overwrites an earlier
// one, and those left after a sync still apply without the dropped ones.
DirectoryImage DurableDirectory::state_with(std::size_t kept) const {
  std::map<std::string, int> names = durable_names_;
  std::vector<FileImage> files;
  for (const Inode& inode : inodes_) files.push_back(inode.durable);
  for (std::size_t i = 0; i < kept && i < unsynced_.size(); ++i) {
    const Change& change = unsynced_[i];
    if (change.kind == Change::Kind::name) {
      // The old name goes before the new one is set, so a rename of a name to itself keeps it. A
      // removal has an empty name, so its inode of -1 never gets into the map or indexes `files`.
      if (!change.removed.empty()) names.erase(change.removed);
      if (!change.name.empty()) names[change.name] = change.inode;
    } else if (change.kind == Change::Kind::data) {
      // Only the data is taken, although the change carries a whole FileImage: its attributes may
      // come from a separate change that is not among those kept.
      files[static_cast<std::size_t>(change.inode)].data = change.file.data;
    } else {
      files[static_cast<std::size_t>(change.inode)].attributes = change.file.attributes;
    }
  }
  DirectoryImage image;
  for (const auto& [name, inode] : names) image[name] = files[static_cast<std::size_t>(inode)];
  return image;
}

std::vector<DirectoryImage> DurableDirectory::crash_states(std::vector<std::string>* kept) const {
  std::vector<DirectoryImage> states;
  if (kept) kept->clear();
  // The bound is inclusive: with 3 unsynced changes there are 4 states, from none kept to all 3.
  for (std::size_t count = 0; count <= unsynced_.size(); ++count) {
    states.push_back(state_with(count));
    if (kept) kept->push_back(count == 0 ? "none" : unsynced_[count - 1].what);
  }
  return states;
}

void DurableDirectory::record(Change change) { unsynced_.push_back(std::move(change)); }

void DurableDirectory::set_name(const std::string& name, const std::string& removed, int inode,
                                const std::string& what) {
  // Erase and set in the same order as state_with, so that names_ and a replay of every change
  // agree. A file whose last name goes stays in inodes_, where an open descriptor can still reach
  // it.
  if (!removed.empty()) names_.erase(removed);
  if (!name.empty()) names_[name] = inode;
  record({Change::Kind::name, name, removed, inode, {}, what});
}

// Takes the complete new content, not just the bytes written, and queues a copy of it. A change is
// queued even when the content is the same as before.
void DurableDirectory::set_data(int inode, std::string data, const std::string& what) {
  FileImage& file = inodes_[static_cast<std::size_t>(inode)].now;
  file.data = std::move(data);
  record({Change::Kind::data, {}, {}, inode, file, what});
}

// A file's sync makes its own changes durable; the others stay as they were, in their order.
void DurableDirectory::make_durable(int inode, bool data_only) {
  // The durable copy takes the present content before the queued changes are dropped; dropping
  // them alone would lose the writes from every later state. With data_only the attribute changes
  // stay queued.
  Inode& file = inodes_[static_cast<std::size_t>(inode)];
  file.durable.data = file.now.data;
  if (!data_only) file.durable.attributes = file.now.attributes;
  std::erase_if(unsynced_, [&](const Change& change) {
    return change.inode == inode && (change.kind == Change::Kind::data ||
                                     (!data_only && change.kind == Change::Kind::attributes));
  });
}

// Settles the names alone. A new file whose own sync has not come keeps its empty durable content,
// so a power cut can leave it there with no data.
void DurableDirectory::make_names_durable() {
  durable_names_ = names_;
  std::erase_if(unsynced_, [](const Change& change) { return change.kind == Change::Kind::name; });
}

// For messages only. The first match is enough: no handler gives an inode a second name, and link
// calls on the directory are refused. After a rename the file goes by its new name.
std::string DurableDirectory::name_of(int inode) const {
  for (const auto& [name, number] : names_) {
    if (number == inode) return name;
  }
  return "a removed file";
}

// Sorts a path by its text alone, without asking the file system; `name` is set only when the
// result is Place::file. That result means an entry directly in the directory, whether or not the
// model holds it.
DurableDirectory::Place DurableDirectory::place_of(const std::string& path, std::string& name) const {
  fs::path normal = fs::path(path).lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();  // "dir/"
  if (normal == directory_) return Place::directory;
  if (normal.parent_path() == directory_) {
    name = normal.filename();
    return Place::file;
  }
  // The added "/" keeps a sibling with the same beginning apart: for the directory /tmp/a,
  // /tmp/ab/x is outside and /tmp/a/b/x is below.
  return normal.string().starts_with(directory_ + "/") ? Place::below : Place::outside;
}

// An absolute path stands as it is. A relative one is joined to the path of the traced directory
// descriptor, or to directory_ where the argument yields none.
std::string DurableDirectory::resolve(const std::string& directory_argument, const std::string& path) const {
  if (path.starts_with("/")) return path;
  auto directory = traced_descriptor(directory_argument);
  return (directory ? directory->path : directory_) + "/" + path;
}

// Null means that the descriptor is not one of the directory's, and handlers then ignore the call
// or look no further. The pointer is borrowed from open_ and must not be kept across a close or a
// duplication that may erase the entry.
DurableDirectory::OpenFile* DurableDirectory::open_file(const std::string& argument) {
  auto number = traced_number(argument);
  if (!number) return nullptr;
  auto found = open_.find(*number);
  return found == open_.end() ? nullptr : found->second.get();
}

bool DurableDirectory::open(const SystemCall& call, std::string& error) {
  long long flags = O_CREAT | O_WRONLY | O_TRUNC;  // creat()
  if (call.name != "creat") {
    // open has its flags as the second argument, openat as the third, after the directory
    // descriptor.
    const std::size_t at = call.name == "open" ? 1 : 2;
    auto given = at < call.arguments.size() ? traced_number(call.arguments[at]) : std::nullopt;
    if (!given) {
      error = "no open flags";
      return false;
    }
    flags = *given;
  }
  std::string name;
  // Placed by the path that the trace gives for the returned descriptor, not by the path argument,
  // so a relative name needs no resolving here.
  switch (place_of(call.result_path, name)) {
    case Place::outside: return true;
    case Place::below:
      // Reading below the directory changes nothing, and the descriptor is not entered in open_,
      // so later calls on it pass as foreign.
      if ((flags & O_ACCMODE) == O_RDONLY) return true;
      error = "a file below the directory opened for writing";
      return false;
    case Place::directory:
      open_[call.result] = std::make_shared<OpenFile>();
      return true;
    case Place::file: break;
  }
  auto found = names_.find(name);
  if (found == names_.end()) {
    if (!(flags & O_CREAT)) {
      error = "a name that the model does not hold (no regular file before the run)";
      return false;
    }
    // The inode comes first, as set_name needs its index. Its durable side starts empty, which is
    // what a power cut leaves if the name is synced before the data.
    inodes_.emplace_back();
    set_name(name, "", static_cast<int>(inodes_.size() - 1), name + " made");
    found = names_.find(name);
  } else if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) {
    set_data(found->second, "", name + " emptied");
  }
  open_[call.result] = std::make_shared<OpenFile>(OpenFile{found->second, (flags & O_APPEND) != 0, 0});
  return true;
}

bool DurableDirectory::write(const SystemCall& call, std::string& error) {
  const bool positioned = call.name == "pwrite64";
  OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  if (!file) return true;
  auto bytes = call.arguments.size() > 1 ? traced_bytes(call.arguments[1]) : std::nullopt;
  auto position = positioned && call.arguments.size() > 3 ? traced_number(call.arguments[3]) : std::nullopt;
  // The bytes must cover what the call reports as written, call.result, which may be fewer than
  // were asked for. A trace that cut them short cannot be replayed.
  if (file->inode < 0 || !bytes || bytes->size() < static_cast<std::size_t>(call.result) ||
      (positioned && !position)) {
    error = "a write the model cannot follow (to the directory, or its bytes cut short)";
    return false;
  }
  std::string data = inodes_[static_cast<std::size_t>(file->inode)].now.data;
  std::size_t count = static_cast<std::size_t>(call.result);
  // An appending write goes to the present end, a pwrite64 to its own position, others to the
  // shared offset. Appending 5 bytes to "old" gives at = 3, a size of 8 and a new offset of 8.
  std::size_t at = positioned ? static_cast<std::size_t>(*position) : file->append ? data.size() : file->offset;
  // A write past the end leaves zero bytes in the gap: 2 bytes at 5 in a file of 3 make it 7 long,
  // with zeros at 3 and 4.
  if (data.size() < at + count) data.resize(at + count, '\0');
  data.replace(at, count, bytes->substr(0, count));
  if (!positioned) file->offset = at + count;
  set_data(file->inode, std::move(data),
           std::to_string(count) + " bytes written to " + name_of(file->inode) + " at " + std::to_string(at));
  return true;
}

bool DurableDirectory::sync(const SystemCall& call, std::string&) {
  if (call.name == "sync" || call.name == "syncfs") {
    for (int inode = 0; inode < static_cast<int>(inodes_.size()); ++inode) make_durable(inode, false);
    make_names_durable();
    return true;
  }
  OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  if (!file) return true;
  if (file->inode < 0) {
    // A sync of the directory itself settles names and no file's content; a sync of a file does
    // the reverse.
    make_names_durable();
  } else {
    make_durable(file->inode, call.name == "fdatasync");
  }
  return true;
}

bool DurableDirectory::rename(const SystemCall& call, std::string& error) {
  const bool at = call.name != "rename";
  // The "at" forms put a directory descriptor before each path, so the names are arguments 1 and 3
  // instead of 0 and 1.
  const std::size_t needed = at ? 4 : 2;
  if (call.arguments.size() < needed) {
    error = "too few arguments";
    return false;
  }
  auto from_path = traced_bytes(call.arguments[at ? 1 : 0]);
  auto to_path = traced_bytes(call.arguments[at ? 3 : 1]);
  if (!from_path || !to_path) {
    error = "names that cannot be read";
    return false;
  }
  std::string from, to;
  Place from_place = place_of(resolve(at ? call.arguments[0] : "", *from_path), from);
  Place to_place = place_of(resolve(at ? call.arguments[2] : "", *to_path), to);
  // A rename wholly elsewhere is ignored, but one that crosses the directory's edge is refused
  // below: the content of a file moved in is unknown to the model.
  if (from_place == Place::outside && to_place == Place::outside) return true;
  // An exchange gives both names a new file, while one Change can only take one name away and set
  // one.
  bool exchange = call.name == "renameat2" && call.arguments.size() > 4 &&
                  (traced_number(call.arguments[4]).value_or(0) & kRenameExchange);
  if (from_place != Place::file || to_place != Place::file || !names_.count(from) || exchange) {
    error = "a rename the model cannot follow";
    return false;
  }
  set_name(to, from, names_[from], from + " renamed " + to);
  return true;
}

bool DurableDirectory::unlink(const SystemCall& call, std::string& error) {
  const bool at = call.name == "unlinkat";
  auto path = call.arguments.size() > (at ? 1u : 0u) ? traced_bytes(call.arguments[at ? 1 : 0]) : std::nullopt;
  if (!path) {
    error = "a name that cannot be read";
    return false;
  }
  std::string name;
  Place place = place_of(resolve(at ? call.arguments[0] : "", *path), name);
  if (place == Place::outside) return true;
  // Looked at only once the path is known not to be outside, so directories removed elsewhere do
  // not stop the replay.
  if (at && call.arguments.size() > 2 && (traced_number(call.arguments[2]).value_or(0) & AT_REMOVEDIR)) {
    error = "a directory removed";
    return false;
  }
  if (place != Place::file || !names_.count(name)) {
    error = "a removal the model cannot follow";
    return false;
  }
  set_name("", name, -1, name + " removed");
  return true;
}

bool DurableDirectory::set_attribute(const SystemCall& call, std::string& error) {
  if (call.arguments.size() < 4) {
    error = "too few arguments";
    return false;
  }
  // -1 stays for the directory itself and for a name the model does not hold; the check further
  // down refuses both.
  int inode = -1;
  if (call.name == "fsetxattr") {
    OpenFile* file = open_file(call.arguments[0]);
    if (!file) return true;
    inode = file->inode;
  } else {
    auto path = traced_bytes(call.arguments[0]);
    std::string name;
    // A path that cannot be read counts as below, so the call is refused instead of being passed
    // over as foreign.
    Place place = path ? place_of(resolve("", *path), name) : Place::below;
    if (place == Place::outside) return true;
    if (place == Place::file && names_.count(name)) inode = names_[name];
  }
  auto attribute = traced_bytes(call.arguments[1]);
  auto value = traced_bytes(call.arguments[2]);
  auto size = traced_number(call.arguments[3]);
  if (inode < 0 || !attribute || !value || !size || value->size() < static_cast<std::size_t>(*size)) {
    error = "an attribute the model cannot follow";
    return false;
  }
  FileImage& file = inodes_[static_cast<std::size_t>(inode)].now;
  file.attributes[*attribute] = value->substr(0, static_cast<std::size_t>(*size));
  // Queues the whole attribute map as it now stands, since state_with replaces the map and does
  // not merge into it.
  record({Change::Kind::attributes, {}, {}, inode, file, *attribute + " set on " + name_of(inode)});
  return true;
}

bool DurableDirectory::duplicate(const SystemCall& call, std::string& error) {
  auto from = call.arguments.empty() ? std::nullopt : traced_number(call.arguments[0]);
  if (!from) {
    error = "no descriptor to duplicate";
    return false;
  }
  auto found = open_.find(*from);
  // The source is not a file of the directory, so the new number no longer stands for one either;
  // without the erase, later writes to it would be credited to the old file.
  if (found == open_.end()) {
    open_.erase(call.result);  // dup2 closes what stood under the new number
    return true;
  }
  open_[call.result] = found->second;
  return true;
}

bool DurableDirectory::close(const SystemCall& call, std::string&) {
  // Only the number is forgotten. The open file lives on while a duplicate holds it, and its
  // changes stay unsynced, since a close makes nothing durable.
  if (auto number = call.arguments.empty() ? std::nullopt : traced_number(call.arguments[0])) open_.erase(*number);
  return true;
}

bool DurableDirectory::seek(const SystemCall& call, std::string&) {
  if (OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0])) {
    // lseek returns the resulting position, so its offset and whence arguments need not be worked
    // out.
    file->offset = static_cast<std::uint64_t>(call.result);
  }
  return true;
}

bool DurableDirectory::truncate(const SystemCall& call, std::string& error) {
  OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  if (!file) return true;
  auto length = call.arguments.size() > 1 ? traced_number(call.arguments[1]) : std::nullopt;
  if (file->inode < 0 || !length) {
    error = "a truncation the model cannot follow";
    return false;
  }
  std::string data = inodes_[static_cast<std::size_t>(file->inode)].now.data;
  // Cuts the content or extends it with zeros. The offset stays put, as with ftruncate, so a later
  // plain write may start past the new end.
  data.resize(static_cast<std::size_t>(*length), '\0');
  set_data(file->inode, std::move(data), name_of(file->inode) + " cut to " + std::to_string(*length) + " bytes");
  return true;
}

// Room reserved past the end, the length kept: nothing that a reader sees changes.
bool DurableDirectory::reserve(const SystemCall& call, std::string& error) {
  OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  auto mode = call.arguments.size() > 1 ? traced_number(call.arguments[1]) : std::nullopt;
  // The mode must be exactly this flag: combined with another, as for punching a hole, the call
  // could change what a reader sees.
  if (!file || mode == FALLOC_FL_KEEP_SIZE) return true;
  error = "a reservation that changes the file's length";
  return false;
}

bool DurableDirectory::control(const SystemCall& call, std::string& error) {
  auto command = call.arguments.size() > 1 ? traced_number(call.arguments[1]) : std::nullopt;
  if (command != kDuplicate && command != kDuplicateClosing) return true;
  return duplicate(call, error);
}

bool DurableDirectory::map(const SystemCall& call, std::string& error) {
  OpenFile* mapped = call.arguments.size() > 4 ? open_file(call.arguments[4]) : nullptr;
  auto protection = mapped ? traced_number(call.arguments[2]) : std::nullopt;
  auto flags = mapped ? traced_number(call.arguments[3]) : std::nullopt;
  // Stores through a shared writable mapping reach the file without a system call, so the model
  // could not see them. Private or read-only mappings leave the file alone.
  if (!mapped || !(protection.value_or(0) & PROT_WRITE) || !(flags.value_or(0) & MAP_SHARED)) return true;
  error = "a file of the directory mapped for writing";
  return false;
}

// A traced call that the model does not follow: true when it names the directory or a file
// in it, by a path or an open descriptor.
bool DurableDirectory::touches(const SystemCall& call) {
  for (const auto& argument : call.arguments) {
    std::string ignored;
    auto path = traced_bytes(argument);
    if (open_file(argument) || (path && place_of(resolve("", *path), ignored) != Place::outside)) return true;
  }
  return false;
}

// A null result sends the call to touches in apply. Calls such as link or writev are absent from
// the table on purpose of that check: harmless elsewhere, refused on the directory.
DurableDirectory::Follow DurableDirectory::follower(const std::string& call_name) {
  static const std::map<std::string, Follow> kFollowers = {
      {"open", &DurableDirectory::open},          {"openat", &DurableDirectory::open},
      {"creat", &DurableDirectory::open},         {"write", &DurableDirectory::write},
      {"pwrite64", &DurableDirectory::write},     {"fsync", &DurableDirectory::sync},
      {"fdatasync", &DurableDirectory::sync},     {"sync", &DurableDirectory::sync},
      {"syncfs", &DurableDirectory::sync},        {"rename", &DurableDirectory::rename},
      {"renameat", &DurableDirectory::rename},    {"renameat2", &DurableDirectory::rename},
      {"unlink", &DurableDirectory::unlink},      {"unlinkat", &DurableDirectory::unlink},
      {"setxattr", &DurableDirectory::set_attribute}, {"lsetxattr", &DurableDirectory::set_attribute},
      {"fsetxattr", &DurableDirectory::set_attribute}, {"close", &DurableDirectory::close},
      {"lseek", &DurableDirectory::seek},         {"ftruncate", &DurableDirectory::truncate},
      {"fallocate", &DurableDirectory::reserve},  {"fcntl", &DurableDirectory::control},
      {"dup", &DurableDirectory::duplicate},      {"dup2", &DurableDirectory::duplicate},
      {"dup3", &DurableDirectory::duplicate},     {"mmap", &DurableDirectory::map},
  };
  auto found = kFollowers.find(call_name);
  return found == kFollowers.end() ? nullptr : found->second;
}

bool DurableDirectory::apply(const SystemCall& call, bool& changed, std::string& error) {
  changed = false;
  error.clear();
  if (call.result < 0) return true;  // a failed call changes nothing
  if (Follow follow = follower(call.name)) {
    // Handlers do not report changes themselves: one queued or settled shows in the length of
    // unsynced_. A sync with nothing to settle leaves both values equal and so counts as no
    // change.
    const std::size_t before = unsynced_.size();
    const std::map<std::string, int> durable_before = durable_names_;
    const bool followed = (this->*follow)(call, error);
    // A sync changes what a power cut leaves, though no file changes.
    changed = unsynced_.size() != before || durable_names_ != durable_before;
    return followed;
  }
  if (!touches(call)) return true;
  error = "a call that the model does not follow";
  return false;
}

ReplayCount replay(const std::vector<SystemCall>& calls, DurableDirectory& model,
                   const std::function<void(const DirectoryImage& state, const std::string& when)>& check,
                   std::string& error) {
  // `checked` holds the states handed over, so check sees each once; `crashes` and `kills` count
  // distinct states by kind, and one state may be in all three.
  ReplayCount count;
  std::set<DirectoryImage> checked, crashes, kills;
  auto hand_over = [&](const DirectoryImage& state, const std::string& when) {
    if (checked.insert(state).second) check(state, when);
  };
  auto hand_over_all = [&](const std::string& after) {
    std::vector<std::string> kept;
    std::vector<DirectoryImage> states = model.crash_states(&kept);
    DirectoryImage kill = model.kill_state();
    // The kill state goes first, so a state that is also the last crash state is reported under
    // the kill's name.
    if (kills.insert(kill).second) hand_over(kill, "the kill state " + after);
    for (std::size_t i = 0; i < states.size(); ++i) {
      crashes.insert(states[i]);
      hand_over(states[i], "the crash state " + after + " that keeps " + std::to_string(i) + " of its " +
                               std::to_string(states.size() - 1) + " unsynced changes (the last kept: " +
                               kept[i] + ")");
    }
  };
  hand_over_all("before the run");
  for (const auto& call : calls) {
    bool changed = false;
    // The refused call yields no states of its own, and the counts returned cover the calls before
    // it.
    if (!model.apply(call, changed, error)) {
      error += ": " + readable(call.line);
      break;
    }
    if (!changed) continue;
    ++count.steps;
    hand_over_all("after " + readable(call.line));
  }
  count.crash_states = static_cast<int>(crashes.size());
  count.kill_states = static_cast<int>(kills.size());
  count.checked = static_cast<int>(checked.size());
  return count;
}

}  // namespace testkit
