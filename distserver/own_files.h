// The run's own files in the station directory, INIT.SRV and the spool file, which the
// mail-in path must not name under any name: a run would wait for its own lock on the one, or
// copy the other into itself without end. Told by identity, so that a link, a second name or
// a name in another letter case is caught too.
#pragma once

#include <array>
#include <string_view>

#include "dos/files.h"

namespace distserver {

class OwnFiles {
 public:
  // Finds the own files by their names now, and holds those that are there: while one is
  // held, no file made meanwhile (by an editor's save of INIT.SRV, say) can take its identity.
  void hold();
  // The own file that is `identity`, "" if none.
  std::string_view which(const dos::FileIdentity& identity) const;
  // The own file that `path` would have a run append to, "" if none: the file that it names,
  // or, where it names nothing yet, an own file that the run will make under it (the spool
  // file, before a run has made it), or that a link to nothing leads to under another
  // spelling of its name.
  std::string_view named_by(std::string_view path) const;
  // The own file whose name, to DOS, the file that `path` leads to (its links followed) has in
  // the station directory: "" if none. A link made to "file.tem" where the spool file is
  // "File.Tem" leads to another file, which DOS and the BBS would take for the spool file.
  std::string_view spelled_by(std::string_view path) const;

 private:
  struct Own {
    std::string_view name;
    dos::HeldFile held;
    dos::FileIdentity identity;
    bool there = false;
  };
  std::array<Own, 2> files_;
};

// The own file that the mail-in path `path` names or leads to, as a run would find it: "" if none.
std::string_view own_file_named(std::string_view path);

}  // namespace distserver
