#include "durable_directory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/xattr.h>

#include <filesystem>
#include <optional>

#include "temp_dir.h"

namespace testkit {
namespace {

namespace fs = std::filesystem;

constexpr long long kDuplicate = F_DUPFD, kDuplicateClosing = F_DUPFD_CLOEXEC;
constexpr long long kRenameExchange = 2;  // RENAME_EXCHANGE

std::string attribute_list(const std::string& path) {
  ssize_t length = ::listxattr(path.c_str(), nullptr, 0);
  std::string names(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (!names.empty()) {
    length = ::listxattr(path.c_str(), names.data(), names.size());
    names.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  }
  return names;
}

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
    if (!fs::is_regular_file(entry.symlink_status())) continue;
    const std::string path = entry.path();
    FileImage& file = image[entry.path().filename()];
    file.data = read_file(path);
    std::string names = attribute_list(path);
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
    write_file(path, file.data);
    for (const auto& [attribute, value] : file.attributes) {
      ::setxattr(path.c_str(), attribute.c_str(), value.data(), value.size(), 0);
    }
  }
}

DurableDirectory::DurableDirectory(const std::string& directory) : directory_(fs::canonical(directory)) {
  for (auto& [name, file] : read_image(directory_)) {
    names_[name] = static_cast<int>(inodes_.size());
    inodes_.push_back({file, file});
  }
  durable_names_ = names_;
}

DirectoryImage DurableDirectory::crash_state() const {
  DirectoryImage image;
  for (const auto& [name, inode] : durable_names_) image[name] = inodes_[static_cast<std::size_t>(inode)].durable;
  return image;
}

DirectoryImage DurableDirectory::kill_state() const {
  DirectoryImage image;
  for (const auto& [name, inode] : names_) image[name] = inodes_[static_cast<std::size_t>(inode)].now;
  return image;
}

DurableDirectory::Place DurableDirectory::place_of(const std::string& path, std::string& name) const {
  fs::path normal = fs::path(path).lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();  // "dir/"
  if (normal == directory_) return Place::directory;
  if (normal.parent_path() == directory_) {
    name = normal.filename();
    return Place::file;
  }
  return normal.string().starts_with(directory_ + "/") ? Place::below : Place::outside;
}

std::string DurableDirectory::resolve(const std::string& directory_argument, const std::string& path) const {
  if (path.starts_with("/")) return path;
  auto directory = traced_descriptor(directory_argument);
  return (directory ? directory->path : directory_) + "/" + path;
}

DurableDirectory::OpenFile* DurableDirectory::open_file(const std::string& argument) {
  auto number = traced_number(argument);
  if (!number) return nullptr;
  auto found = open_.find(*number);
  return found == open_.end() ? nullptr : found->second.get();
}

bool DurableDirectory::open(const SystemCall& call, int flags_argument, bool& changed, std::string& error) {
  long long flags = O_CREAT | O_WRONLY | O_TRUNC;  // creat()
  if (flags_argument >= 0) {
    auto given = static_cast<std::size_t>(flags_argument) < call.arguments.size()
                     ? traced_number(call.arguments[static_cast<std::size_t>(flags_argument)])
                     : std::nullopt;
    if (!given) {
      error = "no open flags";
      return false;
    }
    flags = *given;
  }
  std::string name;
  switch (place_of(call.result_path, name)) {
    case Place::outside: return true;
    case Place::below:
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
    found = names_.emplace(name, static_cast<int>(inodes_.size())).first;
    inodes_.emplace_back();
    changed = true;
  } else if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) {
    inodes_[static_cast<std::size_t>(found->second)].now.data.clear();
    changed = true;
  }
  open_[call.result] = std::make_shared<OpenFile>(OpenFile{found->second, (flags & O_APPEND) != 0, 0});
  return true;
}

bool DurableDirectory::write(const SystemCall& call, bool positioned, bool& changed, std::string& error) {
  OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  if (!file) return true;
  auto bytes = call.arguments.size() > 1 ? traced_bytes(call.arguments[1]) : std::nullopt;
  auto position = positioned && call.arguments.size() > 3 ? traced_number(call.arguments[3]) : std::nullopt;
  if (file->inode < 0 || !bytes || bytes->size() < static_cast<std::size_t>(call.result) ||
      (positioned && !position)) {
    error = "a write the model cannot follow (to the directory, or its bytes cut short)";
    return false;
  }
  std::string& data = inodes_[static_cast<std::size_t>(file->inode)].now.data;
  std::size_t count = static_cast<std::size_t>(call.result);
  std::size_t at = positioned ? static_cast<std::size_t>(*position) : file->append ? data.size() : file->offset;
  if (data.size() < at + count) data.resize(at + count, '\0');
  data.replace(at, count, bytes->substr(0, count));
  if (!positioned) file->offset = at + count;
  changed = true;
  return true;
}

bool DurableDirectory::sync(const SystemCall& call, bool data_only, bool& changed, std::string&) {
  if (call.name == "sync" || call.name == "syncfs") {
    for (auto& inode : inodes_) inode.durable = inode.now;
    durable_names_ = names_;
    changed = true;
    return true;
  }
  OpenFile* file = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  if (!file) return true;
  changed = true;
  if (file->inode < 0) {
    durable_names_ = names_;
    return true;
  }
  Inode& inode = inodes_[static_cast<std::size_t>(file->inode)];
  inode.durable.data = inode.now.data;
  if (!data_only) inode.durable.attributes = inode.now.attributes;
  return true;
}

bool DurableDirectory::rename(const SystemCall& call, bool& changed, std::string& error) {
  const bool at = call.name != "rename";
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
  if (from_place == Place::outside && to_place == Place::outside) return true;
  bool exchange = call.name == "renameat2" && call.arguments.size() > 4 &&
                  (traced_number(call.arguments[4]).value_or(0) & kRenameExchange);
  if (from_place != Place::file || to_place != Place::file || !names_.count(from) || exchange) {
    error = "a rename the model cannot follow";
    return false;
  }
  int inode = names_[from];
  names_.erase(from);
  names_[to] = inode;
  changed = true;
  return true;
}

bool DurableDirectory::unlink(const SystemCall& call, bool& changed, std::string& error) {
  const bool at = call.name == "unlinkat";
  auto path = call.arguments.size() > (at ? 1u : 0u) ? traced_bytes(call.arguments[at ? 1 : 0]) : std::nullopt;
  if (!path) {
    error = "a name that cannot be read";
    return false;
  }
  std::string name;
  Place place = place_of(resolve(at ? call.arguments[0] : "", *path), name);
  if (place == Place::outside) return true;
  if (place != Place::file || !names_.count(name)) {
    error = "a removal the model cannot follow";
    return false;
  }
  names_.erase(name);
  changed = true;
  return true;
}

bool DurableDirectory::set_attribute(const SystemCall& call, bool& changed, std::string& error) {
  if (call.arguments.size() < 4) {
    error = "too few arguments";
    return false;
  }
  int inode = -1;
  if (call.name == "fsetxattr") {
    OpenFile* file = open_file(call.arguments[0]);
    if (!file) return true;
    inode = file->inode;
  } else {
    auto path = traced_bytes(call.arguments[0]);
    std::string name;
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
  inodes_[static_cast<std::size_t>(inode)].now.attributes[*attribute] = value->substr(0, static_cast<std::size_t>(*size));
  changed = true;
  return true;
}

bool DurableDirectory::duplicate(const SystemCall& call, std::string& error) {
  auto from = call.arguments.empty() ? std::nullopt : traced_number(call.arguments[0]);
  if (!from) {
    error = "no descriptor to duplicate";
    return false;
  }
  auto found = open_.find(*from);
  if (found == open_.end()) {
    open_.erase(call.result);  // dup2 closes what stood under the new number
    return true;
  }
  open_[call.result] = found->second;
  return true;
}

bool DurableDirectory::apply(const SystemCall& call, bool& changed, std::string& error) {
  changed = false;
  error.clear();
  if (call.result < 0) return true;  // a failed call changes nothing
  const std::string& name = call.name;
  if (name == "open" || name == "openat" || name == "creat") {
    return open(call, name == "open" ? 1 : name == "openat" ? 2 : -1, changed, error);
  }
  if (name == "write" || name == "pwrite64") return write(call, name == "pwrite64", changed, error);
  if (name == "fsync" || name == "fdatasync" || name == "sync" || name == "syncfs") {
    return sync(call, name == "fdatasync", changed, error);
  }
  if (name == "rename" || name == "renameat" || name == "renameat2") return rename(call, changed, error);
  if (name == "unlink" || name == "unlinkat") {
    if (name == "unlinkat" && call.arguments.size() > 2 &&
        (traced_number(call.arguments[2]).value_or(0) & AT_REMOVEDIR)) {
      std::string ignored;
      auto path = traced_bytes(call.arguments[1]);
      if (path && place_of(resolve(call.arguments[0], *path), ignored) == Place::outside) return true;
      error = "a directory removed";
      return false;
    }
    return unlink(call, changed, error);
  }
  if (name == "setxattr" || name == "lsetxattr" || name == "fsetxattr") return set_attribute(call, changed, error);
  OpenFile* first = call.arguments.empty() ? nullptr : open_file(call.arguments[0]);
  if (name == "close") {
    if (first) open_.erase(*traced_number(call.arguments[0]));
    return true;
  }
  if (name == "lseek") {
    if (first) first->offset = static_cast<std::uint64_t>(call.result);
    return true;
  }
  if (name == "ftruncate") {
    if (!first) return true;
    auto length = call.arguments.size() > 1 ? traced_number(call.arguments[1]) : std::nullopt;
    if (first->inode < 0 || !length) {
      error = "a truncation the model cannot follow";
      return false;
    }
    inodes_[static_cast<std::size_t>(first->inode)].now.data.resize(static_cast<std::size_t>(*length), '\0');
    changed = true;
    return true;
  }
  if (name == "fallocate") {
    // Room reserved past the end, the length kept: nothing that a reader sees changes.
    auto mode = call.arguments.size() > 1 ? traced_number(call.arguments[1]) : std::nullopt;
    if (!first || mode == FALLOC_FL_KEEP_SIZE) return true;
    error = "a reservation that changes the file's length";
    return false;
  }
  if (name == "fcntl") {
    auto command = call.arguments.size() > 1 ? traced_number(call.arguments[1]) : std::nullopt;
    if (command != kDuplicate && command != kDuplicateClosing) return true;
    return duplicate(call, error);
  }
  if (name == "dup" || name == "dup2" || name == "dup3") return duplicate(call, error);
  if (name == "mmap") {
    OpenFile* mapped = call.arguments.size() > 4 ? open_file(call.arguments[4]) : nullptr;
    auto protection = mapped ? traced_number(call.arguments[2]) : std::nullopt;
    auto flags = mapped ? traced_number(call.arguments[3]) : std::nullopt;
    if (!mapped || !(protection.value_or(0) & PROT_WRITE) || !(flags.value_or(0) & MAP_SHARED)) return true;
    error = "a file of the directory mapped for writing";
    return false;
  }
  // Every other traced call is one the model does not follow: refused when it names the
  // directory or a file in it.
  for (const auto& argument : call.arguments) {
    std::string ignored;
    auto path = traced_bytes(argument);
    bool touches = open_file(argument) != nullptr || (path && place_of(resolve("", *path), ignored) != Place::outside);
    if (touches) {
      error = "a call that the model does not follow";
      return false;
    }
  }
  return true;
}

ReplayCount replay(const std::vector<SystemCall>& calls, DurableDirectory& model,
                   const std::function<void(const DirectoryImage& state, const std::string& when)>& check,
                   std::string& error) {
  ReplayCount count;
  std::optional<DirectoryImage> last_crash, last_kill;
  auto hand_over = [&](const std::string& after) {
    DirectoryImage crash = model.crash_state(), kill = model.kill_state();
    if (crash != last_crash) {
      check(crash, "the crash state " + after);
      ++count.crash_states;
      last_crash = std::move(crash);
    }
    if (kill != last_kill) {
      check(kill, "the kill state " + after);
      ++count.kill_states;
      last_kill = std::move(kill);
    }
  };
  hand_over("before the run");
  for (const auto& call : calls) {
    bool changed = false;
    if (!model.apply(call, changed, error)) {
      error += ": " + readable(call.line);
      return count;
    }
    if (!changed) continue;
    ++count.steps;
    hand_over("after " + readable(call.line));
  }
  return count;
}

}  // namespace testkit
