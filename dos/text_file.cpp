/*
 * Converts between DOS file bytes and program text. For reading, read_chunk draws characters
 * through take and peek, which call fill for a new block once pos_ reaches end_; ended_ makes an
 * end or a failed read final. For writing, text gathers in buffer_ until write_out sends it, and
 * after a first failure nothing more reaches the file.
 */
#include "text_file.h"

#include <algorithm>

#include <array>

#include "error_codes.h"

namespace dos {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kWriteBlock = 64 * 1024;

}  // namespace

// Called only once the block is used up, so each fill starts the block afresh.
bool TextReader::fill() {
  if (ended_) return false;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kReadBlock);
  pos_ = 0;
  end_ = 0;
  Result<std::size_t> got = file_.read(std::span<char>(buffer_.get(), kReadBlock));
  if (!got.ok()) {
    error_ = got.status();
    ended_ = true;
    return false;
  }
  end_ = *got;
  if (end_ == 0) {
    ended_ = true;
    return false;
  }
  // Nothing after an end-of-file mark belongs to the file.
  if (auto mark = std::string_view(buffer_.get(), end_).find(kEndOfFile);
      mark != std::string_view::npos) {
    end_ = mark;
    ended_ = true;
  }
  return true;
}

int TextReader::peek() {
  // A loop, since a block that begins with Ctrl-Z fills successfully with end_ at 0; the next fill
  // then reports the end.
  while (pos_ >= end_) {
    if (!fill()) return -1;
  }
  // Unsigned, so that byte 0xFF gives 255 and not the -1 that means the end.
  return static_cast<unsigned char>(buffer_[pos_]);
}

int TextReader::take() {
  int c = peek();
  if (c >= 0) ++pos_;
  return c;
}

bool TextReader::read_chunk(std::string& chunk, std::size_t max) {
  chunk.clear();
  while (chunk.size() < max) {
    int c = take();
    if (c < 0) break;
    if (c == '\n') {
      chunk += '\n';
      break;
    }
    // peek may refill the block here, so a CR LF split between two blocks still becomes one "\n".
    if (c == '\r' && peek() == '\n') {
      take();
      chunk += '\n';
      break;
    }
    chunk += static_cast<char>(c);
  }
  if (error_) return false;
  return !chunk.empty();
}

Result<std::string> read_first_line(File& file) {
  std::string line;
  std::array<char, kLineMax> block{};
  while (line.size() < kLineMax) {
    // Never read past what the line can still take.
    Result<std::size_t> got = file.read(std::span<char>(block.data(), kLineMax - line.size()));
    if (!got.ok()) return got.status();
    if (*got == 0) return line;
    for (std::size_t i = 0; i < *got; ++i) {
      if (block[i] == '\r' || block[i] == kEndOfFile) return line;
      line += block[i];
    }
  }
  return line;
}

void append_dos_text(std::string& bytes, std::string_view text) {
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
}

std::size_t dos_text_length(std::string_view text) {
  return text.size() + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

void TextWriter::write(std::string_view text) {
  append_dos_text(buffer_, text);
  if (buffer_.size() >= kWriteBlock) write_out();
}

void TextWriter::write_out() {
  if (error_.ok() && !buffer_.empty()) error_ = file_.write(buffer_);
  // Cleared after a failure too, so unwritable text doesn't pile up.
  buffer_.clear();
}

Status TextWriter::flush() {
  write_out();
  return error_;
}

}  // namespace dos
