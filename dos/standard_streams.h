// The standard input, output and error that a program was started with, made whole: a
// program started with one of them closed would otherwise give that number to the first file
// it opens, and then write its console text into that file or down its serial line.
#pragma once

namespace dos {

// Puts the null device where a standard stream is missing. The first thing a program does.
void open_missing_standard_streams();

}  // namespace dos
