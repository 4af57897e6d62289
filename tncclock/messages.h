// What tncclock says on the screen, in code page 437.
#pragma once

#include <string_view>

namespace tncclock {

inline constexpr std::string_view kParameterMessage = "Erreur de param\x8A" "tres : N\xF8 serie , vitesse";
inline constexpr std::string_view kPortMessage = "Pas E/S sur le port ";
// A port that kept other settings than 7E1 at the speed: "Le port garde 8N1 \x85 9600 au lieu
// de 7E1 \x85 9600 : pas E/S sur le port 1", the port message with what the port gave before it.
inline constexpr std::string_view kKeptSettingsStart = "Le port garde ";
inline constexpr std::string_view kKeptSettingsInstead = " au lieu de ";
inline constexpr std::string_view kKeptSettingsAt = " \x85 ";
inline constexpr std::string_view kKeptSettingsEnd = " : ";
inline constexpr std::string_view kSpeedMessage = "Vitesse incorrecte ou trop faible ";
inline constexpr std::string_view kSwitchOnRequest = "Mettez votre TNC2 sous tension pour la mise a jour via COM";
inline constexpr std::string_view kDoneMessage = "DAYTIME mis \x85 jour sur votre TNC2 via COM";
inline constexpr std::string_view kCredit = " - tncclock, horloge du TNC2";

}  // namespace tncclock
