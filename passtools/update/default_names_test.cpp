#include "default_names.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultNames, StoredTextIsRaisedByOneCodeAfterTheCut) {
  EXPECT_EQ(update::unscrambled("LNSO@R-SWS"), "MOTPAS.TXT");
  EXPECT_EQ(update::unscrambled(""), "");
  // Cut to a file name's 30 characters first, then raised.
  EXPECT_EQ(update::unscrambled(std::string(40, '@')), std::string(30, 'A'));
}

TEST(DefaultNames, AreTheDocumentedNames) {
  EXPECT_EQ(update::default_source_name(), "MOTPAS.TXT");
  EXPECT_EQ(update::default_destination_name(), "MOTDEPASSEDUJOUR.TXT");
}

}  // namespace
