// Two of the kernel's rules that a check of the station must know without trying them, since
// trying would change the station: who may change a file's mode (and so take its read-only
// mark off), and who may put another file in a file's place. No system call answers either
// beforehand, so they are copies of the kernel's own rules, kept here alone and tested against
// the kernel itself.
#pragma once

#include <sys/stat.h>

namespace dos {

// chmod: the file's owner, or root, whom the kernel lets change any file's mode.
bool may_change_mode(uid_t user, const struct stat& file);

// A rename over `file` in `directory`, a directory the user may write: a sticky one (/tmp)
// lets only the file's owner, the directory's owner or root do it; any other, everyone.
bool may_replace(uid_t user, const struct stat& directory, const struct stat& file);

}  // namespace dos
