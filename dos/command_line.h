// The words of a DOS command tail, and the arguments of a C program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos {

// Splits text at every character of code 32 or less; empty pieces are dropped.
std::vector<std::string> split_words(std::string_view text);

// The words of the command tail, as DOS gave them to a program: no quoting,
// no word holds a blank, no word is empty.
std::vector<std::string> command_words(int argc, char* argv[]);

// The arguments as a C program's main received them, the program's name left out.
std::vector<std::string> program_arguments(int argc, char* argv[]);

}  // namespace dos
