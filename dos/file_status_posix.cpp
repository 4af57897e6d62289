/*
 * Answers questions about a name from the file system's records, without opening the file. Names
 * go through find_name() first, and the resulting path is put to stat, lstat, readlink, statx or
 * statvfs. Calls that follow links describe what a link leads to, while link_end(), link_hop() and
 * may_replace_entry() look at the link itself. Permission answers are for the effective user, the
 * one the kernel goes by when a file is opened.
 */
#include "file_status.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <cerrno>
#include <string>

#include "error_codes.h"
#include "files.h"
#include "host_posix.h"
#include "kernel_rules_posix.h"

namespace dos {
namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISCHR(mode)) return FileKind::device;
  if (S_ISBLK(mode)) return FileKind::block_device;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

Answer answer(bool yes) { return yes ? Answer::yes : Answer::no; }

// Asked of the host as it would answer an open by this user, root included.
Answer may(const std::string& path, int what) {
  // Without AT_EACCESS the real user and group would be asked about, which differ from the
  // effective ones in a set-user-ID program. A call that fails for whatever reason counts as no.
  return answer(::faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0);
}

// The kernel's own bound on the links of one path.
constexpr int kLinkHopsMax = 40;

std::string user_name(uid_t uid) {
  const passwd* account = ::getpwuid(uid);
  // An id without an account is shown as its number, which chown takes as well.
  return account ? account->pw_name : std::to_string(uid);
}

std::string group_name(gid_t gid) {
  const group* entry = ::getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

}  // namespace

// stat follows the whole chain and settles the good and the looping cases. Otherwise the chain is
// walked link by link, to find the path at which it stops.
LinkEnd link_end(std::string_view name, std::string& target) {
  std::string path = find_name(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return LinkEnd::none;
  if (errno == ELOOP) return LinkEnd::loops;
  for (int hops = 0; hops < kLinkHopsMax; ++hops) {
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // Nothing has been followed yet, so the name itself is no link: it is simply missing or
      // cannot be reached.
      if (hops == 0) return LinkEnd::none;
      target = path;
      return LinkEnd::dangling;
    }
    std::array<char, 4096> link{};
    // readlink writes no terminator, so the text is taken by the length returned.
    ssize_t length = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (length < 0) return LinkEnd::none;
    std::string next(link.data(), static_cast<std::size_t>(length));
    // A relative target counts from the directory that holds the link, not from the current one: a
    // link /srv/bbs/LOG to "../log/x" leads to /srv/bbs/../log/x.
    path = next.starts_with('/') ? next : directory_of(path) + "/" + next;
  }
  return LinkEnd::loops;
}

bool link_hop(std::string_view name, std::string& target) {
  const std::string path = find_name(name);
  std::array<char, 4096> link{};
  const ssize_t length = ::readlink(path.c_str(), link.data(), link.size() - 1);
  // readlink also fails on anything that is not a link, so no separate check is needed; target is
  // then left as it was.
  if (length < 0) return false;
  const std::string next(link.data(), static_cast<std::size_t>(length));
  target = next.starts_with('/') ? next : directory_of(path) + "/" + next;
  return true;
}

std::string access_text(std::string_view name) {
  struct stat info {};
  if (::stat(find_name(name).c_str(), &info) != 0) return {};
  char mode[8];
  // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
  // file type: a directory's 040755 is shown as 0755.
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return user_name(info.st_uid) + ":" + group_name(info.st_gid) + " " + mode;
}

std::string access_mend(std::string_view name) {
  std::string path = find_name(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  // Ownership comes first, because chmod on another user's file is refused to an ordinary user. A
  // file that belongs to this user and has all three owner bits needs neither command.
  if (info.st_uid != ::geteuid()) return "chown " + user_name(::geteuid()) + ":" + group_name(::getegid()) + " " + path;
  if ((info.st_mode & S_IRWXU) != S_IRWXU) return "chmod u+rwx " + path;
  return {};
}

Result<FreeSpace> free_space(std::string_view name) {
  std::string path = find_name(name);
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return error_from_errno(errno, "statvfs", path);
  // File systems may hold back some blocks and inodes for root. f_bfree and f_ffree count them in,
  // f_bavail and f_favail leave them out.
  const bool root = ::geteuid() == 0;
  FreeSpace space;
  // Blocks are counted in units of f_frsize: 1000 free blocks of 4096 bytes give 4,096,000 bytes.
  space.bytes = static_cast<std::uint64_t>(root ? info.f_bfree : info.f_bavail) * info.f_frsize;
  // A file system that counts no inodes (some report 0 of 0) sets no such limit.
  if (info.f_files > 0) space.files = static_cast<std::uint64_t>(root ? info.f_ffree : info.f_favail);
  if (info.f_frsize > 0) space.block = info.f_frsize;
  struct stat where {};
  // A failure here only leaves file_system empty; the room found is still returned.
  if (::stat(path.c_str(), &where) == 0) space.file_system = static_cast<std::uint64_t>(where.st_dev);
  return space;
}

Result<FileStatus> file_status(std::string_view name) {
  std::string path = find_name(name);
  struct stat info {};
  if (path.empty()) return Status(kFileNotFound);
  if (::stat(path.c_str(), &info) != 0) return error_from_errno(errno, "stat", path);
  FileStatus status;
  status.kind = kind_of(info.st_mode);
  status.may_read = may(path, R_OK);
  status.may_write = may(path, W_OK);
  // On a plain file X_OK would ask about running it, so may_enter stays cannot_tell for everything
  // but directories.
  if (status.kind == FileKind::directory) status.may_enter = may(path, X_OK);
  status.may_change_marks = answer(may_change_mode(::geteuid(), info));
  // Either bit is enough: 0640 gives yes through the group, 0600 gives no.
  status.others_may_read = answer((info.st_mode & (S_IRGRP | S_IROTH)) != 0);
  status.length = static_cast<std::uint64_t>(info.st_size);
  // Linux counts st_blocks in units of 512 bytes, whatever the file system's block size: 8 of them
  // are 4096 bytes.
  status.allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
  // Linux's null device: major 1, minor 3.
  status.reads_empty = S_ISCHR(info.st_mode) && ::major(info.st_rdev) == 1 && ::minor(info.st_rdev) == 3;
  struct statx marks {};
  // Where statx fails, both marks stay false and the rest of the status still holds.
  if (::statx(AT_FDCWD, path.c_str(), 0, 0, &marks) == 0) {
    // The attributes mask tells which marks this file system reports at all, so a mark counts only
    // when its bit is set in both.
    status.append_only = (marks.stx_attributes & marks.stx_attributes_mask & STATX_ATTR_APPEND) != 0;
    status.immutable = (marks.stx_attributes & marks.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
  }
  status.may_replace = may_replace_entry(path);
  return status;
}

Answer may_replace_entry(std::string_view name) {
  const std::string path = find_name(name);
  // The entry's own owner counts: a link's, not that of what it leads to.
  struct stat entry {}, directory {};
  // The directory is looked up with stat, since it may itself be reached through a link. If either
  // lookup fails there is nothing to judge by, which is cannot_tell and not no.
  if (path.empty() || ::lstat(path.c_str(), &entry) != 0 || ::stat(directory_of(path).c_str(), &directory) != 0) {
    return Answer::cannot_tell;
  }
  return answer(may_replace(::geteuid(), directory, entry));
}

bool host_uses_drive_letters() { return false; }

}  // namespace dos
