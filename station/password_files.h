// The password files that update keeps in the current directory, as a program that does not
// write them finds them (distserver, before it writes): the two names the timer's settings give
// update when it runs update here, else update's built-in names; held while the program runs.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dos/files.h"
#include "roles.h"

namespace station {

// The source's and the day's password file's names, as update is given them in the current
// directory by the timer's settings of `user`, or its built-in names.
struct PasswordNames {
  std::string source;
  std::string day;
};
PasswordNames password_names(const std::string& user);

class PasswordFiles {
 public:
  // Finds them for the user who runs this, where they are there.
  void find();
  const std::vector<RoleFile>& files() const { return files_; }
  // The day's password file's name where nothing stands there yet, not even through a link:
  // the next update run makes it.
  const std::string& unmade_day() const { return unmade_day_; }
  // Whether that name, as written, is a symbolic link (to nothing).
  bool unmade_day_is_link() const { return unmade_day_is_link_; }

 private:
  std::array<dos::HeldFile, 2> held_;
  std::vector<RoleFile> files_;
  std::string unmade_day_;
  bool unmade_day_is_link_ = false;
};

}  // namespace station
