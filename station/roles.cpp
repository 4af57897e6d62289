#include "roles.h"

#include "names.h"

namespace station {

std::string_view role_words(Role role) {
  switch (role) {
    case Role::settings: return kSettingsFile;
    case Role::mail_in: return "the mail-in file";
    case Role::list: return "a list file";
    case Role::request: return "the request";
    case Role::spool: return kSpoolFile;
    case Role::password_source: return "the password source";
    case Role::day_password: return "the day's password file";
  }
  return "a station file";
}

std::string_view harm_words(Role written) {
  switch (written) {
    case Role::spool: return "a run would write the request's body into it";
    case Role::mail_in: return "a run would append the BBS's mail to it";
    case Role::day_password: return "update would write the day's password into it";
    default: return "a run would read one file in two roles";
  }
}

namespace {

// A fixed name is its own role's words; any other name says its role after it.
std::string shown(const RoleFile& file) {
  const std::string_view words = role_words(file.role);
  if (dos::same_file_name(file.name, words)) return file.name;
  return file.name + " (" + std::string(words) + ")";
}

}  // namespace

std::string one_file_text(const RoleFile& file, const RoleFile& other) {
  return shown(file) + " is another name of " + shown(other);
}

std::optional<RoleFile> RunFiles::take(RoleFile file) {
  std::optional<RoleFile> other = other_than(file.role, file.identity);
  add(std::move(file));
  return other;
}

std::optional<RoleFile> RunFiles::other_than(Role role, const dos::FileIdentity& identity) const {
  for (const RoleFile& taken : taken_) {
    if (taken.role != role && taken.identity == identity) return taken;
  }
  return std::nullopt;
}

}  // namespace station
