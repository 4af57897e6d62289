// The station's files and their roles: what each file is to the programs that touch it. No
// file plays two roles. A run that finds two of its roles in one file, under whatever names (a
// symbolic or hard link, another spelling of a name looked up without regard to case, a
// settings line that names a file the station already uses), refuses before it writes, and a
// check of the station says so in the same words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/files.h"

namespace station {

enum class Role {
  settings,         // INIT.SRV, read by distserver
  mail_in,          // the file settings line 14 names, appended to by distserver
  list,             // a list file, the list name followed by ".DAT"
  request,          // the request message the BBS gives distserver
  spool,            // file.tem, distserver's own, made by each run
  password_source,  // update's source, read by reltak too
  day_password,     // update's destination, written each night
};

// The role as the log and the check name it: "INIT.SRV", "the mail-in file".
std::string_view role_words(Role role);

// What a run that no program stops does to a file of role `a` that is one with a file of role
// `b` (Refusal::harm): "update would write the day's password into it".
std::string_view harm_words(Role a, Role b);

// What the name file.tem is, where a name of another role leads to the same file: a file of
// its own, which a run empties and spools into; or a link or second name, which a run removes
// before it makes its own.
enum class SpoolName { own_file, other_name };

// Who refuses a station where a file of role `a` is one with a file of role `b`: the program
// that touches one of them and knows the other, before it writes. distserver knows its own
// files and the password files; update its own, INIT.SRV and the mail-in file. Where only a
// program that does not know the other writes one (update, a list or a request), it writes
// into the other.
enum class Refusal {
  none,        // the two roles are one role, or no run could do harm through them
  distserver,  // every distserver run ends with status 1
  update,      // every update run answers "sourcename non trouve", status 1
  harm,        // a run writes into a file of the other role
};
Refusal refusal_of(Role a, Role b, SpoolName spool);

// A file in a role, with its name as the program found it.
struct RoleFile {
  Role role;
  std::string name;
  dos::FileIdentity identity;
};

// "MAIL.IN (the mail-in file) is another name of INIT.SRV": `file` and `other` are one file.
std::string one_file_text(const RoleFile& file, const RoleFile& other);

// The identity of the file that `name` stands for, as find_name finds it; for a symbolic link
// to nothing, that of the file its target names to DOS, which writing through the link would
// make under another spelling of that file's name.
dos::Result<dos::FileIdentity> identify_led_to(std::string_view name);

// The names that `name` goes by on its way through symbolic links, itself first, each looked
// up as DOS looks names up (without regard to case), so that links to other spellings of each
// other's names are followed too; a name met twice ends the way.
std::vector<std::string> names_on_the_way(std::string_view name);

// Whether two names that stand for no file yet would, once a run makes the file of either, be
// one file: a symbolic link to nothing makes the file its target names, and DOS finds names
// without regard to case. The mail-in file and the day's password file are made so by their
// programs, in either order.
bool made_as_one(std::string_view a, std::string_view b);

// Whether `name` is on the way of `path` (names_on_the_way): a file written through `path`
// is written where `name` stands.
bool leads_through(std::string_view path, std::string_view name);

// The files a run has taken, each known by the identity of the descriptor the run holds, so
// that a link, a second name or another spelling is caught as well as the same name.
class RunFiles {
 public:
  // Records `file`; the file taken before in another role that is the same file, if any.
  std::optional<RoleFile> take(RoleFile file);
  // Records `file` whatever else it is: a file whose clash with the others is not this run's
  // to refuse.
  void add(RoleFile file) { taken_.push_back(std::move(file)); }
  // The file taken that is `identity`, in a role other than `role`, if any.
  std::optional<RoleFile> other_than(Role role, const dos::FileIdentity& identity) const;

  // A file of its role not there yet, known by its name alone (its identity is none).
  void add_unmade(Role role, std::string name, bool is_link) {
    unmade_.push_back({{role, std::move(name), {}}, is_link});
  }
  // The file not there yet, in a role other than `role`, that a file made through `name` would
  // be one with: by name alone, or, where `name` (`through_link`) or the other is a link, as
  // made_as_one finds (which may read the directory for each name on the way).
  std::optional<RoleFile> made_as_one_with(Role role, std::string_view name, bool through_link) const;

 private:
  std::vector<RoleFile> taken_;
  struct Unmade {
    RoleFile file;
    bool is_link;
  };
  std::vector<Unmade> unmade_;
};

}  // namespace station
