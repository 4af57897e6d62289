// Reading a DOS text file in chunks, as distserver reads all its files: put back together, the
// chunks are the file's text; each is the longest piece of its line that fits in 79 characters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "distserver/station.h"
#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "plain_text.h"
#include "property.h"
#include "scratch_directory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::hold;
  constexpr std::size_t kMax = distserver::kChunkMax;
  fuzz::InputFile input("TEXT", data, size);
  std::string_view bytes = input.bytes();

  dos::File file;
  hold(file.open("TEXT", dos::OpenMode::read) == dos::kOk, "the file opens");
  dos::TextReader reader(file);
  std::vector<std::string> chunks;
  std::string chunk;
  while (reader.read_chunk(chunk, kMax)) chunks.push_back(chunk);
  hold(reader.error() == dos::kOk, "a file on disk reads without an error");

  std::string joined;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const std::string& piece = chunks[i];
    hold(!piece.empty() && piece.size() <= kMax, "every chunk holds 1 to 79 characters");
    hold(piece.find('\n') >= piece.size() - 1, "a line end comes only last in a chunk");
    bool last = i + 1 == chunks.size();
    hold(piece.ends_with('\n') || piece.size() == kMax || last,
         "a chunk stops only at its line end, at 79 characters or at the end of the file");
    joined += piece;
  }
  hold(joined == fuzz::plain_text(bytes), "the chunks put back together are the text");
  hold(chunks == fuzz::plain_chunks(bytes, kMax), "the chunks are the lines cut every 79 characters");
  return 0;
}
