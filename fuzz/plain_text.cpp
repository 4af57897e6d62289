/*
 * Splits DOS text into lines, chunks and words with the whole text in memory. plain_chunks first
 * passes its bytes through plain_text, while plain_words takes text as it is given.
 */
#include "plain_text.h"

namespace fuzz {

std::string plain_text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::string text;
  text.reserve(bytes.size());
  // Each CR LF loses its CR.
  std::size_t end;
  while ((end = bytes.find("\r\n")) != std::string_view::npos) {
    text.append(bytes.substr(0, end));
    // Only the CR is skipped; the LF stays at the front and is copied with the next part. CR CR LF
    // thus keeps its first CR.
    bytes.remove_prefix(end + 1);
  }
  text.append(bytes);
  return text;
}

std::vector<std::string> plain_chunks(std::string_view bytes, std::size_t max) {
  std::string text = plain_text(bytes);
  std::vector<std::string> chunks;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    // The line end counts as a character: "abcdef\n" with max 3 gives "abc", "def", "\n". A max of
    // 0 would never advance.
    for (std::size_t at = 0; at < line.size(); at += max) chunks.emplace_back(line.substr(at, max));
  }
  return chunks;
}

std::vector<std::string> plain_words(std::string_view text, std::string_view separators) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (separators.find(c) == std::string_view::npos) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace fuzz
