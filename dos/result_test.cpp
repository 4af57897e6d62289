#include "result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files.h"

namespace dos {
namespace {

TEST(Result, HoldsTheValueOrTheFailureThatKeptIt) {
  Result<std::string> made = std::string("~0001234.TMP");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(*made, "~0001234.TMP");
  EXPECT_EQ(made->size(), 12u);
  EXPECT_EQ(made, kOk);

  Result<std::string> refused = Status(kAccessDenied, "open", "Permission denied");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused, kAccessDenied);
  EXPECT_EQ(failure_text(refused.status()), "open: Permission denied");
  EXPECT_THROW(refused.value(), std::bad_optional_access) << "a failure has no value to give";
}

// A success without a value cannot pass for one: the caller meant a failure and gave none.
TEST(Result, ASuccessfulStatusIsNoValue) {
  Result<int> nothing = Status();
  EXPECT_FALSE(nothing.ok());
  EXPECT_NE(nothing, kOk);
}

// A DOS number is a failure, never the value of a call that gives a number.
TEST(Result, AnErrorNumberIsNoValue) {
  Result<std::uint8_t> attributes = kFileNotOpen;
  EXPECT_FALSE(attributes.ok());
  EXPECT_EQ(attributes, kFileNotOpen);
  Result<std::uint8_t> hidden = std::uint8_t{kHidden};
  ASSERT_TRUE(hidden.ok());
  EXPECT_EQ(*hidden, kHidden);
}

TEST(Result, AValueThatOnlyMovesMovesOut) {
  Result<std::unique_ptr<int>> held = std::make_unique<int>(7);
  ASSERT_TRUE(held.ok());
  std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 7);
}

TEST(Result, TheLayersValuesComeWithTheirFailures) {
  File closed;
  Result<std::uint64_t> size = closed.size();
  EXPECT_EQ(size, kFileNotOpen);
  EXPECT_EQ(failure_text(size.status()), "file not open") << "the layer's own finding, in DOS's words";
  Result<FileIdentity> missing = identify("no-such-directory/no-such-file");
  EXPECT_EQ(missing, kPathNotFound);
  EXPECT_FALSE(missing.status().operation().empty()) << failure_text(missing.status());
}

}  // namespace
}  // namespace dos
