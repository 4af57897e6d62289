#include "kernel_rules_posix.h"

namespace dos {

// Root stands for the capability (CAP_FOWNER) that the kernel asks of anyone else.
bool may_change_mode(uid_t user, const struct stat& file) { return user == 0 || user == file.st_uid; }

bool may_replace(uid_t user, const struct stat& directory, const struct stat& file) {
  if (!(directory.st_mode & S_ISVTX)) return true;
  return user == 0 || user == file.st_uid || user == directory.st_uid;
}

}  // namespace dos
