/*
 * Turns a challenge into positions pair by pair, then picks the line's characters at them, one for
 * each position.
 */
#include "challenge.h"

#include "pair_value.h"

namespace reltak {

std::optional<Positions> challenge_positions(std::string_view challenge) {
  Positions positions{};
  for (std::size_t i = 0; i < kPositionCount; ++i) {
    // The challenge must hold at least ten characters, since the last pass reads indexes 8 and 9.
    auto value = pair_value(challenge[2 * i], challenge[2 * i + 1]);
    if (!value) return std::nullopt;
    positions[i] = *value;
  }
  return positions;
}

bool could_be_challenge(std::string_view word) {
  constexpr std::string_view kPairCharacters = "0123456789+-$ ABCDEFabcdef";
  // Characters after the tenth are not looked at.
  return word.size() >= kChallengeLength &&
         word.substr(0, kChallengeLength).find_first_not_of(kPairCharacters) == std::string_view::npos;
}

char character_at(std::string_view line, int position) {
  if (position == 0) return static_cast<char>(line.size());
  // Positions count from 1: in a line of five, 5 reads index 4 and 6 gives the mark.
  if (position < 0 || static_cast<std::size_t>(position) > line.size()) return kOutsideLine;
  return line[static_cast<std::size_t>(position) - 1];
}

std::string answer(std::string_view line, const Positions& positions) {
  std::string characters;
  for (int position : positions) characters += character_at(line, position);
  return characters;
}

}  // namespace reltak
