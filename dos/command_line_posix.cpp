#include "command_line.h"

namespace dos {

// The shell has already split the line and taken the quotes away; splitting each argument
// again gives the words DOS would have given, whatever the shell did with quotes.
std::vector<std::string> command_words(int argc, char* argv[]) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    for (auto& word : split_words(argv[i])) words.push_back(std::move(word));
  }
  return words;
}

std::vector<std::string> program_arguments(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace dos
