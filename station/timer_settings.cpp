/*
 * Turns the text of a timer's settings file into a directory and an argument list, and builds the
 * path of that file for a user. Parsing gathers the values by key first, so the order of lines in
 * the file does not affect the order of the arguments.
 */
#include "timer_settings.h"

#include <cstdlib>
#include <map>

namespace station {
namespace {

constexpr std::string_view kBlanks = " \t\r";

std::string_view trimmed(std::string_view text) {
  auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string_view unquoted(std::string_view value) {
  // The size test keeps a lone quote, which is both front and back, from being taken for a pair.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

void add_words(std::string_view value, std::vector<std::string>& words) {
  std::size_t at = 0;
  // After the last word `at` is npos, and a search from there finds nothing, which ends the loop.
  while ((at = value.find_first_not_of(kBlanks, at)) != std::string_view::npos) {
    std::size_t end = value.find_first_of(kBlanks, at);
    words.emplace_back(value.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end;
  }
}

}  // namespace

TimerSettings parse_timer_settings(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // A later line with the same key replaces the earlier value. Trimming comes before unquoting,
    // so blanks inside the quotes stay.
    values[std::string(trimmed(line.substr(0, equals)))] = unquoted(trimmed(line.substr(equals + 1)));
  }
  TimerSettings settings;
  settings.station_directory = values["STATION_DIRECTORY"];
  add_words(values["PASSWORD_FILE"], settings.update_arguments);
  // The source's words must go in first; if PASSWORD_FILE is empty, the day's name becomes the
  // first argument.
  add_words(values["DAY_PASSWORD_FILE"], settings.update_arguments);
  return settings;
}

std::string timer_settings_directory() {
  const char* stand_in = std::getenv(std::string(kTimerSettingsVariable).c_str());
  // A variable set to an empty string counts as unset.
  return stand_in && *stand_in ? stand_in : std::string(kTimerSettingsDirectory);
}

std::string timer_settings_path(std::string_view user) {
  return timer_settings_directory() + "/update-" + std::string(user) + ".conf";
}

}  // namespace station
