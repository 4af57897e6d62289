// The user whose rights a check of the station judges by: the one who runs it, or the
// station's own user, judged in a child process that has become that user.
#pragma once

#include <functional>
#include <string>

namespace dos {

struct HostUser {
  std::string name;
  std::string ids;              // "uid 1001; groups bbs, dialout"; empty where the host has none
  bool refused_nothing = false;  // root: no file mode refuses it, so modes say nothing of a user
};

HostUser current_user();
// Its name alone, as current_user() gives it, without looking up its groups.
std::string current_user_name();

// Runs `judge` in a child process that has become user `name`, with that user's groups, and
// returns the child's exit status; the calling process keeps its own identity. Returns -1,
// with the host's words in `why`, when there is no such user or it cannot be become.
int run_as_user(const std::string& name, const std::function<int()>& judge, std::string& why);

}  // namespace dos
