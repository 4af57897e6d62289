/*
 * Turns a listing of the host's /dev, taken before the fork, into mounts and links that the child
 * makes after it. The plan passes from log_namespace to enter_log_namespace as finished strings,
 * so the child has nothing to allocate. A mount or link that fails there ends the child through
 * child_fails.
 */
#include "log_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace testkit {
namespace {

void write_text(const char* text) {
  ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

}  // namespace

void child_fails(const char* what) {
  // Read errno before the first write can change it. strerrordesc_np returns a constant string, or
  // null for an unknown number, and takes no lock.
  const char* words = strerrordesc_np(errno);
  write_text("testkit: ");
  write_text(what);
  write_text(": ");
  write_text(words ? words : "unknown error");
  write_text("\n");
  _exit(125);
}

LogNamespace log_namespace(const std::string& socket, const std::string& host_dev) {
  LogNamespace space{socket, host_dev, {}};
  for (auto& entry : std::filesystem::directory_iterator("/dev")) {
    const std::string name = entry.path().filename().string();
    if (name == "log") continue;
    LogNamespace::Entry made{"/dev/" + name, host_dev + "/" + name, {}, false};
    // Links are tested first because is_directory follows them: /dev/fd, a link to /proc/self/fd,
    // would otherwise count as a directory.
    if (entry.is_symlink()) {
      made.link = std::filesystem::read_symlink(entry.path()).string();
      made.host_path.clear();
    } else {
      made.directory = entry.is_directory();
    }
    space.entries.push_back(std::move(made));
  }
  return space;
}

void enter_log_namespace(const LogNamespace& space) {
  if (::unshare(CLONE_NEWNS) != 0) child_fails("unshare");
  // Where / is a shared mount, the mounts below would otherwise spread to the host.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) child_fails("private mounts");
  // This must precede the tmpfs, which hides the host's /dev and would leave the entries nothing
  // to bind from.
  if (::mount("/dev", space.host_dev.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) child_fails("bind /dev");
  if (::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=755") != 0) child_fails("tmpfs on /dev");
  for (const LogNamespace::Entry& entry : space.entries) {
    if (!entry.link.empty()) {
      if (::symlink(entry.link.c_str(), entry.path.c_str()) != 0) child_fails("symlink in /dev");
      continue;
    }
    // A bind mount needs an existing target of the same kind, directory or file.
    if (entry.directory) {
      ::mkdir(entry.path.c_str(), 0755);
    } else {
      int fd = ::open(entry.path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    if (::mount(entry.host_path.c_str(), entry.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
      child_fails(entry.path.c_str());
    }
  }
  if (::symlink(space.socket.c_str(), "/dev/log") != 0) child_fails("/dev/log");
}

}  // namespace testkit
