// A request message: the list name and the sender are the second and fourth words of the
// addressing line, the subject is the next chunk, and the spool file receives the body chunk
// for chunk, less its route lines.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "distserver/request.h"
#include "distserver/station.h"
#include "plain_text.h"
#include "property.h"
#include "scratch_directory.h"

namespace {

std::string without_line_end(const std::string& chunk) {
  return chunk.ends_with('\n') ? chunk.substr(0, chunk.size() - 1) : chunk;
}

std::string word(const std::vector<std::string>& words, std::size_t index) {
  return index < words.size() ? words[index] : std::string();
}

// A route line begins with "R:". The first piece of a long line can be one; the piece after a
// route piece is one only if it begins with "R:" again; any other piece is body.
std::string plain_body(const std::vector<std::string>& chunks) {
  std::string body;
  bool line_start = chunks.size() < 2 || chunks[1].ends_with('\n');
  for (std::size_t i = 2; i < chunks.size(); ++i) {
    bool route = line_start && chunks[i].starts_with("R:");
    if (!route) {
      for (char c : chunks[i]) body += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    line_start = route || chunks[i].ends_with('\n');
  }
  return body;
}

std::string file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::hold;
  fuzz::InputFile input("REQUEST", data, size);
  std::string_view bytes = input.bytes();

  distserver::Request request;
  hold(distserver::spool_request("REQUEST", request), "a request on disk spools");

  std::vector<std::string> chunks = fuzz::plain_chunks(bytes, distserver::kChunkMax);
  std::vector<std::string> words;
  if (!chunks.empty()) words = fuzz::plain_words(without_line_end(chunks[0]), " \t");
  hold(request.list_name.find_first_of(" \t\n") == std::string::npos, "the list name is one word");
  hold(request.sender.find_first_of(" \t\n") == std::string::npos, "the sender is one word");
  hold(request.list_name == word(words, 1), "the list name is the second word of the addressing line");
  hold(request.sender == word(words, 3), "the sender is the fourth word of the addressing line");
  std::string subject = chunks.size() > 1 ? without_line_end(chunks[1]) : std::string();
  hold(request.subject == subject, "the subject is the second chunk without its line end");
  hold(file_bytes(std::string(distserver::kSpoolFile)) == plain_body(chunks),
       "the spool file holds the body without its route lines, with CR LF line ends");
  return 0;
}
