/*
 * Enters, names and lists directories through the POSIX calls, passing names on as plain bytes
 * without conversion. full_path() works on the text alone, starting from current_directory() when
 * the path is relative, so the path it names need not exist.
 */
#include "directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "host_posix.h"

namespace dos {
namespace {

struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

}  // namespace

Status enter_directory(std::string_view path) {
  const std::string name(path);
  if (::chdir(name.c_str()) != 0) return error_from_errno(errno, "chdir", name);
  return kOk;
}

Result<std::string> current_directory() {
  // Given no buffer, getcwd allocates one of the size it needs, which has to go back through free.
  std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
  if (!path) return error_from_errno(errno, "getcwd");
  return std::string(path.get());
}

Result<std::string> full_path(std::string_view path) {
  std::string joined(path);
  if (!joined.starts_with('/')) {
    Result<std::string> here = current_directory();
    if (!here.ok()) return here.status();
    joined = *here + "/" + joined;
  }
  // Lexically, as the kernel would walk it: a link is not followed.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Cuts the path at its slashes, dropping empty parts and ".". For "/a/../../b", "a" is added and
  // taken off again, the second ".." finds nothing left to take, and "b" gives "/b".
  while (start <= joined.size()) {
    std::size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string part = joined.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = slash + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  return full.empty() ? std::string("/") : full;
}

Result<std::vector<std::string>> directory_names(std::string_view directory) {
  const std::string name(directory);
  std::unique_ptr<DIR, CloseListing> listing(::opendir(name.c_str()));
  if (!listing) return error_from_errno(errno, "opendir", name);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and leaves errno alone at the end, so
    // only an errno cleared before the call tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(listing.get());
    if (entry == nullptr) break;
    const std::string_view leaf(entry->d_name);
    if (leaf != "." && leaf != "..") names.emplace_back(leaf);
  }
  if (errno != 0) return error_from_errno(errno, "readdir", name);
  return names;
}

}  // namespace dos
