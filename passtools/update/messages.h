// What update says, in code page 437.
#pragma once

#include <string_view>

namespace update {

inline constexpr std::string_view kCredit = "UPDATE : copie du jour du fichier de mots de passe";
inline constexpr std::string_view kUsage = "Erreur, Syntaxe = UPDATE fichier1 fichier2";
// Said when the destination cannot be created too, although its words speak of the source.
inline constexpr std::string_view kNotFound = "sourcename non trouve";

}  // namespace update
