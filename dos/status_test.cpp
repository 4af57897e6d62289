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
  EXPECT_EQ(not_open.operation(), "") << "nor a host call";
  EXPECT_FALSE(missing.host_words().empty()) << "a later failure leaves an earlier status alone";
}

// The operator reads the call that failed before the host's words, and a failure the layer
// found itself in DOS's words: never an empty reason.
TEST(Status, TheFailureTextNamesTheCallThenTheHostsWords) {
  const struct {
    Status status;
    std::string text;
  } cases[] = {
      {Status(), ""},
      {Status(kDiskWriteError, "fsync", "No space left on device"), "fsync: No space left on device"},
      {Status(kGeneralFailure, "FlushFileBuffers", "The request could not be performed because of an I/O device error."),
       "FlushFileBuffers: The request could not be performed because of an I/O device error."},
      {Status(kFileNotOpen), "file not open"},
      {Status(kLockViolation), "lock violation"},
      {Status(kInvalidData), "invalid data"},
      {Status(ErrorCode{157}), "DOS error 157"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_text(c.status), c.text) << c.status.code();
}

TEST(Status, AFailureOfTheHostNamesItsCall) {
  File file;
  Status missing = file.open("no-such-directory/no-such-file", OpenMode::read);
  ASSERT_EQ(missing, kPathNotFound);
  EXPECT_FALSE(missing.operation().empty());
  EXPECT_EQ(failure_text(missing), std::string(missing.operation()) + ": " + missing.host_words());
}

}  // namespace
}  // namespace dos
