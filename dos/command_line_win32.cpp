#include "command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "host_win32.h"

namespace dos {

std::wstring_view command_tail(std::wstring_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == L'"') {
    end = command_line.find(L'"', 1);
    end = end == std::wstring_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = command_line.size();
  }
  return command_line.substr(end);
}

// Windows hands a program its raw command line, as DOS did: the words come from the tail
// itself, so quote characters stay part of a word. argv is the C runtime's reading of it.
std::vector<std::string> command_words(int, char*[]) {
  return split_words(cp437_from_wide(command_tail(GetCommandLineW())));
}

std::vector<std::string> program_arguments(int, char*[]) {
  int count = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
  std::vector<std::string> words;
  for (int i = 1; arguments && i < count; ++i) words.push_back(cp437_from_wide(arguments.get()[i]));
  return words;
}

}  // namespace dos
