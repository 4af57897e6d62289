#include "wine_event_log.h"

#include <filesystem>
#include <sstream>
#include <string_view>

namespace testkit {
namespace {

constexpr std::string_view kEventStart = ":eventlog:ReportEventW L\"";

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

}  // namespace

std::vector<std::string> wine_event_texts(const std::string& err) {
  std::vector<std::string> texts;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find(kEventStart);
    if (at != std::string::npos) texts.push_back(unquoted(std::string_view(line).substr(at + kEventStart.size())));
  }
  return texts;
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
