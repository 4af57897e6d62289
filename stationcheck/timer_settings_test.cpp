/*
 * Checks parse_timer_settings through a table of settings texts, each with the directory and
 * argument words expected from it.
 */
#include "timer_settings.h"

#include <gtest/gtest.h>

namespace stationcheck {
namespace {

// The words update gets from the unit's ${PASSWORD_FILE} ${DAY_PASSWORD_FILE}.
TEST(TimerSettings, UpdateGetsTheWordsOfBothNamesInOrder) {
  // Among the cases are CRLF line ends, keys in reverse order, a quoted name that still splits at
  // its blank, a repeated key whose last value wins, and a last line without a newline.
  struct Case {
    std::string text;
    std::string directory;
    std::vector<std::string> arguments;
  } cases[] = {
      {"# the station\nSTATION_DIRECTORY=/srv/orvik\nPASSWORD_FILE=MOTPAS.TXT\nDAY_PASSWORD_FILE=MOTDEPASSEDUJOUR.TXT\n",
       "/srv/orvik", {"MOTPAS.TXT", "MOTDEPASSEDUJOUR.TXT"}},
      {"DAY_PASSWORD_FILE=JOUR.TXT\r\n  PASSWORD_FILE = \"PASS.TXT\"  \r\n; STATION_DIRECTORY=/x\r\n", "",
       {"PASS.TXT", "JOUR.TXT"}},
      {"PASSWORD_FILE='MOT PAS.TXT'\nDAY_PASSWORD_FILE=JOUR.TXT", "", {"MOT", "PAS.TXT", "JOUR.TXT"}},
      {"PASSWORD_FILE=\nDAY_PASSWORD_FILE=JOUR.TXT\nnot a setting\n", "", {"JOUR.TXT"}},
      {"PASSWORD_FILE=A.TXT\nPASSWORD_FILE=B.TXT\n", "", {"B.TXT"}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    TimerSettings settings = parse_timer_settings(c.text);
    // Printing the case's text tells which row failed, since the expectations let the loop go on.
    EXPECT_EQ(settings.station_directory, c.directory) << testing::PrintToString(c.text);
    EXPECT_EQ(settings.update_arguments, c.arguments) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace stationcheck
