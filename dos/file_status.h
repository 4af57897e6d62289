// What a name of the station stands for on this host, learnt without opening it: opening a
// serial port can change its modem lines, and a check of the station must change nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"
#include "status.h"

namespace dos {

// `device` is a character device (a serial port, /dev/null); a FIFO opened for reading waits
// for a writer, one opened for writing for a reader.
enum class FileKind { regular, directory, device, block_device, fifo, socket, other };

// The host's answer to a question about a file: some hosts cannot tell without opening it.
enum class Answer { yes, no, cannot_tell };

struct FileStatus {
  FileKind kind = FileKind::other;
  // What the user who runs the program may do with it.
  Answer may_read = Answer::cannot_tell;
  Answer may_write = Answer::cannot_tell;
  // For a directory: whether that user may reach the files in it (search permission).
  Answer may_enter = Answer::cannot_tell;
  // Whether that user may change its mode and marks, and so take its read-only mark off.
  Answer may_change_marks = Answer::cannot_tell;
  // Whether users other than its owner may read it; cannot_tell where the host keeps no such mode.
  Answer others_may_read = Answer::cannot_tell;
  // Whether its directory lets that user put another file in its place: a sticky directory
  // (/tmp) lets only the owner of the file or of the directory do it.
  Answer may_replace = Answer::cannot_tell;
  // Marks of the file system's own that refuse root too (Linux's chattr +a and +i): an
  // append-only file takes appending alone (no emptying, no cut, no rename over it), and an
  // append-only directory keeps every name it is given; an immutable one takes no change.
  bool append_only = false;
  bool immutable = false;
  // A device that reads as an empty file, as the null device does.
  bool reads_empty = false;
  // Its length, and the bytes its blocks take: an append within the last block needs no room.
  std::uint64_t length = 0;
  std::uint64_t allocated = 0;
};

// What `name`, as find_name finds it, stands for; kFileNotFound or kPathNotFound if nothing.
Result<FileStatus> file_status(std::string_view name);

// Where a name that stands for nothing leads, when it is a symbolic link the programs would
// follow: it loops, or its last target (in `target`, as a path from here) is missing.
enum class LinkEnd { none, loops, dangling };
LinkEnd link_end(std::string_view name, std::string& target);

// Where `name`, as find_name finds it, leads when it is a symbolic link: one hop, as a path
// from here in `target`. False for anything else.
bool link_hop(std::string_view name, std::string& target);

// Who owns a file and who may use it, as the host's own tools show it ("root:root 0755"),
// and the command that gives it to the user who runs this ("chown bbs:bbs /srv/orvik") or
// gives its owner all rights ("chmod u+rwx /srv/orvik"): empty where the host keeps no such
// modes, or nothing would mend it.
std::string access_text(std::string_view name);
std::string access_mend(std::string_view name);

// Room left on the file system of `name` for the user who runs this.
struct FreeSpace {
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> files;  // new files (inodes); none where the host has no such limit
  std::uint64_t block = 4096;          // the unit its room is taken in
  // Which file system it is: two names on one share its room. None where the host cannot tell.
  std::optional<std::uint64_t> file_system;
};
Result<FreeSpace> free_space(std::string_view name);

// True where a path may begin with a drive letter and "\" separates its directories.
bool host_uses_drive_letters();

// Whether this user may put another file in the place of the entry `name` (a link itself, not
// what it leads to), as a run that removes the name or renames over it does.
Answer may_replace_entry(std::string_view name);

}  // namespace dos
