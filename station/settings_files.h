// INIT.SRV and the mail-in file it names, as a program that does not deliver mail finds them
// (update, before it writes): held while the program runs, so that it can tell whether the
// file it is about to write is one of them.
#pragma once

#include <string>
#include <vector>

#include "dos/files.h"
#include "roles.h"

namespace station {

class SettingsFiles {
 public:
  // Finds INIT.SRV in the current directory, and the mail-in file its settings line 14 names,
  // where they are there; a station without them has none to keep apart.
  void find();
  const std::vector<RoleFile>& files() const { return files_; }
  // The path settings line 14 names where no mail-in file stands there yet: the first run of
  // distserver makes it.
  const std::string& unmade_mail_in() const { return unmade_mail_in_; }

 private:
  dos::File settings_;
  dos::HeldFile mail_in_;
  std::vector<RoleFile> files_;
  std::string unmade_mail_in_;
};

}  // namespace station
