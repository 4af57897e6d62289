// Files as DOS gives them to the programs: names without regard to case, DOS's open modes,
// attributes, and a file's date and time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "handle.h"
#include "result.h"
#include "status.h"

namespace dos {

// The name under which `path` is found on this host: an exact match of the last component,
// else the first entry in byte order that matches it without regard to ASCII case, else
// `path` as written. The directories of the path are taken as written.
std::string find_name(std::string_view path);

// Whether two entries of a directory are one name to DOS: ASCII letters match either case,
// every other byte only itself.
bool same_file_name(std::string_view a, std::string_view b);

// Whether every byte of `name` can stand in a file name on this host. A NUL byte cannot (the
// host would take it as the name's end, and open a shorter name), nor, on Windows, a control
// character or one of <>"|?*: such a name names no file, and must not be cut to one that does.
bool host_can_name(std::string_view name);
// Whether `name`, a name without directories, stands for a device in every directory: on
// Windows CON, NUL, COM1 and the rest, with any extension; never on a POSIX host.
bool names_device(std::string_view name);
// Why such a name is refused, in the operator's words.
inline constexpr std::string_view kUnnamableReason = "the name holds a byte that no file name on this host can hold";

enum class OpenMode {
  read,     // reading only; the file must exist
  inspect,  // reading a regular file only, never waiting on a FIFO or device: kAccessDenied;
            // its access time left as it was where the host allows it (its owner, root)
  create,  // writing; created, or emptied if it exists
  append,  // writing at the end; created if missing
};

// Who may read a file that an open creates.
enum class Privacy {
  shared,      // as the host makes new files (the umask applies)
  owner_only,  // readable and writable by its owner alone, whatever the umask
};

// A file's date and time of last modification, at the host's full precision.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const FileTime&) const = default;
};

// Which file an open file is on its host: two names or openings of one file have one identity.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What a file system without owners, modes or extended attributes (FAT, exFAT, a CIFS share)
// could not keep of what a run gave a file. No failure of the run: it goes on, and says so.
struct Unkept {
  bool owner = false;
  bool mode = false;
  bool attributes = false;  // the access list and the other extended attributes
  bool marks = false;       // the DOS marks (hidden, system, archive; read-only where the mode keeps it)
  bool any() const { return owner || mode || attributes || marks; }
  Unkept& operator|=(const Unkept& other);
};
// What was lost, in the operator's words: "the hidden mark could not be set: the file system
// has none". `marks` are the marks the run meant to set, which the words name.
std::string unkept_words(const Unkept& unkept, std::uint8_t marks);

// How a cut back to a length went: another hand may have shortened the file first.
enum class CutBack { cut, already_shorter };

// An open file. Closed, without reporting, when it goes out of scope; close() reports.
class File {
 public:
  File() = default;
  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;

  // Opens `name` as find_name finds it. A directory is kAccessDenied, as DOS reports it.
  Status open(std::string_view name, OpenMode mode, Privacy privacy = Privacy::shared);
  // Creates, for its owner alone, a file of a new name beside `name`: the new content of
  // `name` before it takes its place. The value is the new file's path.
  Result<std::string> create_beside(std::string_view name);
  // Makes `name`, as find_name finds it, a file of the run's own, empty, open for writing and
  // reading back. A file that no other name shares is emptied where it stands; anything else
  // under the name (a symbolic or hard link, a FIFO, a device) is removed and a new file made
  // exclusively, never through a link, so that whatever the name led to keeps its bytes. A
  // directory, or a read-only file, is kAccessDenied, as DOS refuses it.
  Status make_own(std::string_view name);
  bool is_open() const { return handle_.is_open(); }
  // Whether the last open for appending made the file: no file stood under the name.
  bool made() const { return made_; }
  // The name the last open for appending made the file under: the name given, or, where that
  // is a symbolic link to nothing, the link's target. Empty when it made none.
  const std::string& made_name() const { return made_name_; }

  // Reads up to buffer.size() bytes: the number read, 0 at the end of the file.
  Result<std::size_t> read(std::span<char> buffer);
  // Reads up to buffer.size() bytes from `offset`, leaving the position of the next write.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer);
  Status write(std::string_view bytes);
  // As write(); `written` is the number of the bytes that reached the file, also when it fails:
  // a write cut short has two results, the bytes that went and why the rest did not, and an
  // undo needs both.
  Status write(std::string_view bytes, std::size_t& written);
  // Makes what was written durable. A file that cannot be synced (a pipe, a device) is no failure.
  Status sync();
  Result<std::uint64_t> size();
  // Moves the position of the next read to `offset` bytes from the start.
  Status seek(std::uint64_t offset);
  Result<FileIdentity> identity();
  // Cuts the file back to `bytes`.
  Status truncate(std::uint64_t bytes);
  // The same, but never lengthening the file: one that is shorter than `bytes` at the moment
  // of the cut (another hand emptied it) is left as it is, and the value says so. A failure
  // may come after the cut (the file-size limit that it lowered cannot be raised back): the
  // file's length then tells whether it was made. On Windows
  // the length is looked at just before the cut, which narrows the race but cannot close it.
  Result<CutBack> cut_back(std::uint64_t bytes);
  // Makes room for `bytes` more from `offset` (the file's end) before they are written, without
  // changing the file's length: the file-size limit and a full disk refuse them before the
  // first byte. kOk where the host or its file system reserves nothing (a device, Windows).
  Status reserve(std::uint64_t offset, std::uint64_t bytes);
  // Waits for, then holds until closed, an exclusive lock that never refuses a reader.
  Status lock();
  // The same lock without waiting: kLockViolation while another holds it.
  Status try_lock();
  // The same lock, waited for at most `bound` (then kLockViolation); `waited`: how long.
  Status lock_within(std::chrono::milliseconds bound, std::chrono::milliseconds& waited);
  Result<FileTime> get_time();
  Status set_time(const FileTime& time);
  // Gives this new file the owner, mode, access list and extended attributes of `name`, as
  // `cp --preserve` does: those the user may give (only root gives a file away; security
  // labels where the host lets them be set). The DOS marks are left to set_marks. What this
  // file's file system cannot hold is the value, not a failure.
  Result<Unkept> take_access_of(std::string_view name);
  Status close();

 private:
  // DOS's answer for a file that is not open, or not open in the direction asked.
  Status check_open() const;
  Status check_input() const;
  Status check_output() const;

  Handle handle_;
  OpenMode mode_ = OpenMode::read;
  bool made_ = false;
  std::string made_name_;
  bool reads_back_ = false;  // made by make_own: written, then read back
};

// A file held without reading or writing it, for its identity: while it is held, the host
// gives that identity to no other file, however its name is replaced. A FIFO or a device is
// not disturbed.
class HeldFile {
 public:
  Status hold(std::string_view name);
  Result<FileIdentity> identity() const;

 private:
  Handle handle_;
};

// The name create_beside gives a new file, from a number of the run's own: a DOS name, "~",
// seven hex digits and ".TMP", so that DOS clients of the directory see it too; and whether a
// directory entry is one (a killed run's left-over file).
std::string replacement_name(unsigned number);
bool is_replacement_name(std::string_view name);

// The identity of what `name` stands for, found without opening it: a FIFO or a device is
// never disturbed.
Result<FileIdentity> identify(std::string_view name);

Status remove_file(std::string_view name);

// Makes durable the directory entry of `name`, after the file was made or put in another's
// place: a file's own sync() keeps its content, not always its name.
Status sync_entry(std::string_view name);
// Makes durable what `name` holds, its date, attributes and entry; a device is no failure.
Status sync_file(std::string_view name);
// What a name stands for, to a program about to write it, found without opening it.
enum class EntryKind {
  none,         // no such entry yet, in a directory that exists
  lone_file,    // a file that no other name shares
  shared_file,  // a file that another name shares: a hard link, or reached by a symbolic link
  device,       // a device (the null device, a printer, a port)
  pipe,         // a FIFO or a socket, whose opening can wait for ever
  directory,
  loop,         // a symbolic link that leads round a loop: no file to write, nor a place for one
  unreachable,  // its directory is missing, or the host will not tell
};
EntryKind entry_kind(std::string_view name);
// Whether the directory that holds `name` keeps every name made in it (an append-only
// directory, Linux's chattr +a): a file made there beside another can never be removed, nor
// put in another's place.
bool keeps_every_name(std::string_view name);
// Puts `replacement`, closed, from create_beside(name), in the place of `name` in one
// step: `name` is the old file or the new one, whole, at every moment. sync_entry(name) then
// makes the step durable.
Status replace_file(std::string_view replacement, std::string_view name);

// The DOS attribute bits. Setting replaces all of them at once.
enum Attribute : std::uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kDirectory = 0x10,  // reported for a directory; setting it does nothing
  kArchive = 0x20,
};

// DOS's read-only mark refuses every opening for writing, whoever asks: kAccessDenied. A run
// that means to write such a file takes the mark off first, which the host lets only some
// users do (FileStatus::may_change_marks). File::open follows this, and a check of the
// station reads it.
constexpr bool mark_refuses(OpenMode mode, std::uint8_t attributes) {
  return (attributes & kReadOnly) != 0 && (mode == OpenMode::create || mode == OpenMode::append);
}

Result<std::uint8_t> get_attributes(std::string_view name);
Status set_attributes(std::string_view name, std::uint8_t attributes);
// The same, with what the file system could not keep as the value, not a failure.
Result<Unkept> set_marks(std::string_view name, std::uint8_t attributes);
// What a file under `name` would lose on its file system, found without making or changing
// anything: on a POSIX host, whether its directory holds extended attributes (the marks, the
// access list). Owners and modes cannot be told without changing a file.
Unkept file_system_lacks(std::string_view name);

}  // namespace dos
