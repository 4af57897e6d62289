#include "host_user.h"

#include <windows.h>

#include <iterator>
#include <string>
#include <string_view>

#include "host_win32.h"

namespace dos {
namespace {

// A user name in capitals, as Windows compares names: letter by letter through its own case
// table, whatever the user's language (XP has no CompareStringOrdinal).
std::wstring upper_case(std::string_view name) {
  std::wstring wide = wide_from_cp437(name);
  if (wide.empty()) return wide;
  std::wstring upper(wide.size(), L'\0');
  int size = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), static_cast<int>(wide.size()),
                          upper.data(), static_cast<int>(upper.size()));
  return size > 0 ? upper.substr(0, static_cast<std::size_t>(size)) : wide;
}

bool same_name(std::string_view a, std::string_view b) { return upper_case(a) == upper_case(b); }

}  // namespace

std::string current_user_name() {
  wchar_t name[257];
  DWORD size = static_cast<DWORD>(std::size(name));
  return GetUserNameW(name, &size) ? cp437_from_wide(name) : "?";
}

HostUser current_user() {
  HostUser user;
  user.name = current_user_name();
  return user;
}

// Windows has no way to become another user without that user's password: a check of
// another user is started as that user (runas).
int run_as_user(const std::string& name, const std::function<int()>& judge, std::string& why) {
  if (same_name(name, current_user().name)) return judge();
  why = "on Windows a check runs as the user who starts it: start it as " + name + " (runas /user:" + name + ")";
  return -1;
}

}  // namespace dos
