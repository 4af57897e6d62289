#include "standard_streams.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "testkit/temp_dir.h"

namespace dos {
namespace {

// Windows keeps the standard handles apart: a file opened while the standard output is
// missing does not become it, unlike a POSIX descriptor. A missing one is given the null
// device, so that console writes succeed as a POSIX program's do.
TEST(StandardStreams, AMissingStandardOutputIsTheNullDeviceAndNoFileTakesItsPlace) {
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, nullptr));
  testkit::TempDir dir;
  HANDLE file = CreateFileA((dir / "OPENED").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetStdHandle(STD_OUTPUT_HANDLE), nullptr) << "the file took the standard output's place";

  open_missing_standard_streams();
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  EXPECT_NE(output, nullptr);
  EXPECT_NE(output, INVALID_HANDLE_VALUE);
  EXPECT_NE(output, file);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(output, "text", 4, &written, nullptr));
  EXPECT_EQ(written, 4u);
  CloseHandle(file);
  EXPECT_EQ(testkit::read_file(dir / "OPENED"), "");
  if (output != saved) CloseHandle(output);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

}  // namespace
}  // namespace dos
