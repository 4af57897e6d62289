#include "status.h"

#include <gtest/gtest.h>

#include "files.h"

namespace dos {
namespace {

// A log line quotes the words of its own failure, never those of an earlier one.
TEST(Status, EachFailureKeepsItsOwnHostWords) {
  File file;
  Status missing = file.open("no-such-directory/no-such-file", OpenMode::read);
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.host_words().empty());
  Status directory = file.open(".", OpenMode::read);  // a directory never opens
  ASSERT_EQ(directory, kAccessDenied);
  EXPECT_FALSE(directory.host_words().empty());
  EXPECT_NE(directory.host_words(), missing.host_words());
  Status not_open = file.close();
  EXPECT_EQ(not_open, kFileNotOpen);
  EXPECT_EQ(not_open.host_words(), "") << "the layer's own finding has no host words";
  EXPECT_FALSE(missing.host_words().empty()) << "a later failure leaves an earlier status alone";
}

}  // namespace
}  // namespace dos
