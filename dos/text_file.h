// DOS text files: lines read in chunks as the BBS's C programs read them, a first line as a
// Pascal program reads it, and text written with CR LF line ends.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "files.h"

namespace dos {

inline constexpr char kEndOfFile = 26;  // Ctrl-Z

// Reads a file in text mode: CR LF and a lone LF are read as "\n", a lone CR is a character,
// Ctrl-Z ends the file.
class TextReader {
 public:
  explicit TextReader(File& file) : file_(file) {}

  // The rest of the line, line end included, at most `max` characters; false at the end or
  // on an error.
  bool read_chunk(std::string& chunk, std::size_t max);
  // Of the failed read, if one failed.
  Status error() const { return error_; }

 private:
  bool fill();
  int peek();
  int take();

  File& file_;
  // One block, allocated at the first fill and kept; not cleared first, so that a short
  // file (a settings file, a request) touches only the pages its bytes fill.
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  Status error_;
};

inline constexpr std::size_t kLineMax = 255;

// The first line of an open file: up to the first CR or Ctrl-Z, at most kLineMax characters;
// LF is an ordinary character.
Result<std::string> read_first_line(File& file);

// Appends `text` to `bytes` with every "\n" as CR LF.
void append_dos_text(std::string& bytes, std::string_view text);
// The bytes that append_dos_text makes of `text`.
std::size_t dos_text_length(std::string_view text);

// Writes text with every "\n" as CR LF, in blocks; the first failed write is kept, for
// error() and flush().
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
