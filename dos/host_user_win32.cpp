#include "host_user.h"

#include <windows.h>

#include <iterator>
#include <string_view>

#include "host_win32.h"

namespace dos {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  return CompareStringOrdinal(wide_from_cp437(a).c_str(), -1, wide_from_cp437(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

HostUser current_user() {
  wchar_t name[257];
  DWORD size = static_cast<DWORD>(std::size(name));
  HostUser user;
  user.name = GetUserNameW(name, &size) ? cp437_from_wide(name) : "?";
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
