// What reltak says, in code page 437.
#pragma once

#include <string_view>

namespace reltak {

// The literal is split after \x82 because a hexadecimal escape takes in every hex digit that
// follows: unsplit, the "f" of "fi" would join it.
inline constexpr std::string_view kCredit = "RELTAK : r\x82ponse au d\x82" "fi des cinq positions";
inline constexpr std::string_view kUsage = "Erreur, Syntaxe = RELTAK fichier aabbccddee";
inline constexpr std::string_view kNotNumeric = "Pas num\x82rique";
inline constexpr std::string_view kUnknown = " inconnu";
inline constexpr std::string_view kAnswerTitle = "R\x82ponse de RELTAK";

}  // namespace reltak
