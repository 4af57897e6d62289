#include "roles.h"

#include <utility>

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

std::string_view harm_words(Role a, Role b) {
  auto either = [&](Role role) { return a == role || b == role; };
  if (either(Role::day_password)) return "update would write the day's password into it";
  if (either(Role::mail_in)) return "distserver would append the BBS's mail to it";
  if (either(Role::password_source)) return "distserver would send the password source's words in its messages";
  return "a run would write the request's body into it";
}

namespace {

bool distserver_touches(Role role) {
  return role == Role::settings || role == Role::mail_in || role == Role::list || role == Role::request ||
         role == Role::spool;
}

bool update_touches(Role role) { return role == Role::password_source || role == Role::day_password; }

bool written(Role role) { return role == Role::mail_in || role == Role::day_password; }

}  // namespace

Refusal refusal_of(Role a, Role b) {
  if (a == b) return Refusal::none;
  // file.tem is made anew: a name of it that leads to a file distserver does not hold before
  // it spools (a list, a password file) is removed, and that file keeps its bytes.
  for (auto [spool, other] : {std::pair{a, b}, std::pair{b, a}}) {
    if (spool != Role::spool) continue;
    if (other == Role::settings || other == Role::request || other == Role::mail_in) return Refusal::distserver;
    return other == Role::day_password ? Refusal::harm : Refusal::none;
  }
  if (distserver_touches(a) && distserver_touches(b)) return Refusal::distserver;
  // update keeps its own files apart from INIT.SRV and the mail-in file, which it finds.
  auto known_to_update = [](Role role) { return role == Role::settings || role == Role::mail_in; };
  if ((update_touches(a) && (update_touches(b) || known_to_update(b))) ||
      (update_touches(b) && known_to_update(a))) {
    return Refusal::update;
  }
  return written(a) || written(b) || a == Role::password_source || b == Role::password_source ? Refusal::harm
                                                                                           : Refusal::none;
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
