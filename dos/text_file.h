// DOS text files: reading in chunks as a C program of the BBS reads lines, the first line as
// a Pascal program reads it, and writing with CR LF line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files.h"

namespace dos {

inline constexpr char kEndOfFile = 26;  // Ctrl-Z

// Reads a file opened for reading, line by line, in text mode: CR LF and a lone LF are a line
// end, read as "\n"; a lone CR is an ordinary character; Ctrl-Z ends the file.
class TextReader {
 public:
  explicit TextReader(File& file) : file_(file) {}

  // The rest of the current line, its line end included, but never more than `max`
  // characters (a line end counts as one). False at the end of the file or on an error.
  bool read_chunk(std::string& chunk, std::size_t max);
  // The DOS error number of a failed read, 0 if none.
  Status error() const { return error_; }

 private:
  bool fill();
  int peek();
  int take();

  File& file_;
  std::string buffer_;  // one block, allocated at the first fill and kept
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  Status error_;
};

inline constexpr std::size_t kLineMax = 255;

// The first line of an open file: the characters up to the first CR, at most kLineMax of them;
// Ctrl-Z and the end of the file end it too; LF is an ordinary character.
// Returns a DOS error number.
Status read_first_line(File& file, std::string& line);

// Appends `text` to `bytes` with every "\n" as CR LF.
void append_dos_text(std::string& bytes, std::string_view text);

// Writes text to a file opened for writing, every "\n" as CR LF. Write errors are kept:
// the first one is reported by error(), flush() and close().
class TextWriter {
 public:
  explicit TextWriter(File& file) : file_(file) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter() { write_out(); }

  void write(std::string_view text);
  Status flush();
  Status error() const { return error_; }

 private:
  // Writes what is buffered; a failure is kept in error_.
  void write_out();

  File& file_;
  std::string buffer_;
  Status error_;
};

}  // namespace dos
