// A directory of the harness's own, made under TMPDIR at start and removed when the run ends,
// for the files that a parser reads by name. The fuzzer's corpus and crash files stay where
// the fuzzer was started: only the parsing itself happens in the scratch directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Made on first use; a harness that needs it sooner (for its settings) makes it itself.
void make_scratch_directory();
// Its full path.
const std::string& scratch_directory();

// The current directory is the scratch directory for the guard's lifetime.
class InScratchDirectory {
 public:
  InScratchDirectory();
  ~InScratchDirectory();
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;
};

// Creates, or empties, `name` in the current directory and writes `bytes` to it.
void write_file(const char* name, std::string_view bytes);

// The fuzzer's input as the bytes of a file or a text.
inline std::string_view as_bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The fuzzer's input as the file `name` of the scratch directory, which is the current
// directory for the guard's lifetime.
class InputFile {
 public:
  InputFile(const char* name, const std::uint8_t* data, std::size_t size) : bytes_(as_bytes(data, size)) {
    write_file(name, bytes_);
  }
  std::string_view bytes() const { return bytes_; }

 private:
  InScratchDirectory here_;
  std::string_view bytes_;
};

}  // namespace fuzz
