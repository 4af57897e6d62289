/*
 * Holds INIT.SRV first, then the mail-in file whose path is read from it, so a failure at any step
 * leaves only the files recorded before it.
 */
#include "settings_files.h"

#include "names.h"
#include "settings_lines.h"

namespace station {

void SettingsFiles::find() {
  files_.clear();
  unmade_mail_in_.clear();
  if (settings_.open(kSettingsFile, dos::OpenMode::inspect)) return;
  dos::Result<dos::FileIdentity> identity = settings_.identity();
  if (!identity.ok()) return;
  files_.push_back({Role::settings, std::string(kSettingsFile), *identity});
  dos::Status error;
  std::optional<Settings> settings = read_settings_lines(settings_, error);
  if (!settings || settings->mail_in_path.empty()) return;
  if (mail_in_.hold(settings->mail_in_path)) {
    // A hold can fail on a file that exists, so the path counts as unmade only if identify fails
    // too.
    if (!dos::identify(settings->mail_in_path).ok()) unmade_mail_in_ = settings->mail_in_path;
    return;
  }
  if (dos::Result<dos::FileIdentity> held = mail_in_.identity(); held.ok()) {
    files_.push_back({Role::mail_in, settings->mail_in_path, *held});
  }
}

}  // namespace station
