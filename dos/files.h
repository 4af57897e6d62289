// Files as DOS gives them to the programs: names found without regard to case, the open modes
// of DOS, DOS error numbers, file attributes, and a file's date and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "handle.h"
#include "status.h"

namespace dos {

// The name under which `path` is found on this host. An entry that matches the last
// component exactly wins; otherwise the first entry of that directory, in byte order, whose
// name matches it without regard to the case of ASCII letters; otherwise `path` as written.
// The directories of the path are taken as written.
std::string find_name(std::string_view path);

enum class OpenMode {
  read,     // reading only; the file must exist
  inspect,  // reading only, never waiting (a FIFO with no writer, a device): a regular file alone
            // opens, anything else is kAccessDenied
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

// Which file an open file is on its host (device and inode; volume and file index on
// Windows): two names, or two openings, of one file have the same identity.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An open file. Closed, without reporting, when it goes out of scope; close() reports.
class File {
 public:
  File() = default;
  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;

  // Opens `name` (found as find_name finds it). A directory never opens: it is
  // kAccessDenied, as DOS reports it. Returns a DOS error number.
  Status open(std::string_view name, OpenMode mode, Privacy privacy = Privacy::shared);
  // Creates, for writing and for its owner alone, a file under a name that no file has yet,
  // in the directory that holds `name`: the new content of `name` before it takes its place.
  // `made` is the new file's name.
  Status create_beside(std::string_view name, std::string& made);
  bool is_open() const { return handle_.is_open(); }

  // Reads up to buffer.size() bytes; `count` is 0 at the end of the file.
  Status read(std::span<char> buffer, std::size_t& count);
  Status write(std::string_view bytes);
  // As write(); `written` is the number of the bytes that reached the file, also when it fails.
  Status write(std::string_view bytes, std::size_t& written);
  // Makes what was written durable. A file that cannot be synced (a pipe, a device) is no failure.
  Status sync();
  Status size(std::uint64_t& bytes);
  // Moves the position of the next read to `offset` bytes from the start.
  Status seek(std::uint64_t offset);
  Status identity(FileIdentity& identity);
  // Cuts the file back to `bytes`.
  Status truncate(std::uint64_t bytes);
  // Waits for, then holds until closed, an exclusive lock that only other lockers respect:
  // readers of the file are never refused.
  Status lock();
  // Takes that same lock only if no other locker holds it, without waiting: kLockViolation
  // when one does. Held until closed, as lock() holds it.
  Status try_lock();
  Status get_time(FileTime& time);
  Status set_time(const FileTime& time);
  // Gives this new file the mode and owner of the file `name`, where the host keeps such
  // things and allows it; where it does not, the file keeps the access it was made with.
  Status take_access_of(std::string_view name);
  Status close();

 private:
  // DOS's answer for a file that is not open, or not open in the direction asked; 0 if it is.
  Status check_open() const;
  Status check_input() const;
  Status check_output() const;

  Handle handle_;
  OpenMode mode_ = OpenMode::read;
};

// The identity of the file that `name` stands for, found without opening it for reading or
// writing, so that a FIFO or a device is never disturbed. Returns a DOS error number.
Status identify(std::string_view name, FileIdentity& identity);

// Deletes a file. Returns a DOS error number.
Status remove_file(std::string_view name);

// What a power cut cannot take back. A file's own sync() makes its content durable; on some
// hosts its name in its directory needs the directory's own sync besides.

// Makes durable the entry that names `name` in its directory, after the file was made there
// or put in another's place.
Status sync_entry(std::string_view name);
// Makes durable what `name` holds, its date, time and attributes, and its entry: for a file
// written where it stands. A device has nothing to make durable and is no failure.
Status sync_file(std::string_view name);
// Whether a new file can take the place of `name` without harm to anything else: true when
// there is no such file yet in a directory that exists, or a file that no other name (a hard
// or symbolic link) shares.
// A device or a directory is never replaceable.
bool replaceable(std::string_view name);
// Puts the closed file `replacement`, made by create_beside(name, ...), in the place of
// `name` in one step, made durable: after a power cut `name` is the old file or the new one,
// whole, never neither. Returns a DOS error number; on failure `name` is untouched.
Status replace_file(std::string_view replacement, std::string_view name);

// The DOS attribute bits. Setting replaces all of them at once.
enum Attribute : std::uint8_t {
  kReadOnly = 0x01,
  kHidden = 0x02,
  kSystem = 0x04,
  kDirectory = 0x10,  // reported for a directory; setting it does nothing
  kArchive = 0x20,
};

Status get_attributes(std::string_view name, std::uint8_t& attributes);
Status set_attributes(std::string_view name, std::uint8_t attributes);

}  // namespace dos
