#include "file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "error_codes.h"
#include "host_posix.h"
#include "files.h"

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
  return answer(::faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0);
}

}  // namespace

Status file_status(std::string_view name, FileStatus& status) {
  status = {};
  std::string path = find_name(name);
  struct stat info {};
  if (path.empty()) return kFileNotFound;
  if (::stat(path.c_str(), &info) != 0) return error_from_errno(errno, path);
  status.kind = kind_of(info.st_mode);
  status.may_read = may(path, R_OK);
  status.may_write = may(path, W_OK);
  if (status.kind == FileKind::directory) status.may_enter = may(path, X_OK);
  status.owned = answer(info.st_uid == ::geteuid());
  status.others_may_read = answer((info.st_mode & (S_IRGRP | S_IROTH)) != 0);
  return kOk;
}

bool host_uses_drive_letters() { return false; }

}  // namespace dos
