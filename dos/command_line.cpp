/*
 * Collects characters into a word that a separator or the end of the text closes.
 */
#include "command_line.h"

namespace dos {

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // The cast keeps codes from 128 up from counting as separators where char is signed.
    if (static_cast<unsigned char>(c) <= 32) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace dos
