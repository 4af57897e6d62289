#include "wine_event_log.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace testkit {
namespace {

constexpr std::string_view kEventStart = ":eventlog:ReportEventW L\"";
// The call, before its text: "(source,0xTYPE,0xCATEGORY,0xID,...".
constexpr std::string_view kCallStart = ":advapi:ReportEventW (";

// Wine's quoting of a wide string taken off: \\, \", \n, \r and \t. A character outside
// printable ASCII stays as Wine shows it, \XXXX in hexadecimal. Ends at the closing quote.
std::string unquoted(std::string_view quoted) {
  std::string text;
  for (std::size_t i = 0; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      text += quoted[i];
      continue;
    }
    char next = quoted[++i];
    if (next == 'n') {
      text += '\n';
    } else if (next == 'r') {
      text += '\r';
    } else if (next == 't') {
      text += '\t';
    } else if (next == '\\' || next == '"') {
      text += next;
    } else {
      text += '\\';
      text += next;
    }
  }
  return text;
}

// The ID among the call's arguments, the fourth; 0 if it cannot be read.
unsigned long called_id(std::string_view arguments) {
  for (int comma = 0; comma < 3; ++comma) {
    std::size_t at = arguments.find(',');
    if (at == std::string_view::npos) return 0;
    arguments.remove_prefix(at + 1);
  }
  return std::strtoul(std::string(arguments.substr(0, arguments.find(','))).c_str(), nullptr, 16);
}

}  // namespace

std::vector<WineEvent> wine_events(const std::string& err) {
  std::vector<WineEvent> events;
  unsigned long id = 0;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (std::size_t at = line.find(kCallStart); at != std::string::npos) {
      id = called_id(std::string_view(line).substr(at + kCallStart.size()));
    } else if (std::size_t at = line.find(kEventStart); at != std::string::npos) {
      events.push_back({id, unquoted(std::string_view(line).substr(at + kEventStart.size()))});
      id = 0;
    }
  }
  return events;
}

std::string wine_directory(const std::string& host_directory) {
  std::string path = std::filesystem::canonical(host_directory).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

std::string wine_directory_as_logged(const std::string& host_directory) {
  std::string logged;
  for (char c : wine_directory(host_directory)) {
    logged += c;
    if (c == '\\') logged += c;
  }
  return logged;
}

}  // namespace testkit
