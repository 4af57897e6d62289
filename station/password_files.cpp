#include "password_files.h"

#include <filesystem>
#include <system_error>

#include "default_names.h"
#include "dos/host_user.h"
#include "passtools/common/bounded_text.h"
#include "timer_settings.h"

namespace station {
namespace {

// A settings file of a few lines: what lies beyond this is not one.
constexpr std::size_t kTimerSettingsMax = 65536;

std::string read_timer_settings(const std::string& path) {
  dos::File file;
  if (file.open(path, dos::OpenMode::inspect)) return {};
  std::string text(kTimerSettingsMax, '\0');
  dos::Result<std::size_t> got = file.read(text);
  text.resize(got.ok() ? *got : 0);
  return text;
}

// Where no timer's settings directory is, no user's settings file can be: the user's name, a
// look into the host's user database (a score of system calls at every run), is not needed.
bool no_timer_settings() {
  std::error_code error;
  return std::filesystem::status(timer_settings_directory(), error).type() == std::filesystem::file_type::not_found;
}

PasswordNames built_in_names() { return {default_source_name(), default_destination_name()}; }

bool is_here(const std::string& directory) {
  std::error_code error;
  return !directory.empty() && std::filesystem::equivalent(directory, ".", error);
}

}  // namespace

PasswordNames password_names(const std::string& user) {
  const TimerSettings timer = parse_timer_settings(read_timer_settings(timer_settings_path(user)));
  if (is_here(timer.station_directory) && timer.update_arguments.size() >= 2) {
    return {passtools::cut(timer.update_arguments[0], passtools::kFileNameMax),
            passtools::cut(timer.update_arguments[1], passtools::kFileNameMax)};
  }
  return built_in_names();
}

void PasswordFiles::find() {
  files_.clear();
  const PasswordNames names = no_timer_settings() ? built_in_names() : password_names(dos::current_user_name());
  unmade_day_.clear();
  unmade_day_is_link_ = false;
  const std::pair<Role, const std::string&> roles[] = {{Role::password_source, names.source},
                                                        {Role::day_password, names.day}};
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const auto& [role, name] = roles[i];
    if (held_[i].hold(name)) {
      // Nothing there to hold: a name alone, looked up no further, as a large station
      // directory would be read for each of its spellings.
      if (role == Role::day_password) {
        std::error_code error;
        unmade_day_ = name;
        unmade_day_is_link_ = std::filesystem::is_symlink(std::filesystem::symlink_status(name, error));
      }
      continue;
    }
    if (dos::Result<dos::FileIdentity> identity = held_[i].identity(); identity.ok()) {
      files_.push_back({role, name, *identity});
    }
  }
}

}  // namespace station
