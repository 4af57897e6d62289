// A challenge of five positions, two characters each, and the five characters of the day's
// shifted line that answer it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace reltak {

inline constexpr std::size_t kChallengeLength = 10;
inline constexpr std::size_t kPositionCount = kChallengeLength / 2;

// What a position outside the line answers: a visible mark that is no letter of the answer,
// so the operator sees the challenge went past the line. Nothing outside the line is read.
inline constexpr char kOutsideLine = '?';

using Positions = std::array<int, kPositionCount>;

// The positions of a challenge of kChallengeLength characters, converted pair by pair from
// the first; nothing as soon as a pair is not a number.
std::optional<Positions> challenge_positions(std::string_view challenge);

// A word that could be a challenge, of which the run takes the first kChallengeLength
// characters: at least that many, each of them a character a pair is made of (digits, signs,
// "$", blanks, the hexadecimal letters). Given the arguments swapped, the file name is the
// challenge.
bool could_be_challenge(std::string_view word);

// The character at `position` of the line: 1 is its first; 0 is its length as a code.
char character_at(std::string_view line, int position);

// The answer: the characters at the positions, in the challenge's order.
std::string answer(std::string_view line, const Positions& positions);

}  // namespace reltak
