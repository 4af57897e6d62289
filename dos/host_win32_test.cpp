#include "host_win32.h"

#include <gtest/gtest.h>

#include "error_codes.h"

namespace dos {
namespace {

TEST(Cp437Names, WideCharactersAndBackWithUnknownOnesAsQuestionMarks) {
  EXPECT_EQ(wide_from_cp437("R\x82ponse \xF8"), L"R\u00e9ponse \u00b0");
  EXPECT_EQ(cp437_from_wide(L"R\u00e9ponse \u00b0"), "R\x82ponse \xF8");
  EXPECT_EQ(cp437_from_wide(L"\u20ac \U0001F600."), "? ?.");
  for (int code = 1; code < 256; ++code) {
    std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(cp437_from_wide(wide_from_cp437(byte)), byte) << code;
  }
}

TEST(Win32Errors, BecomeDosErrorNumbers) {
  struct Case {
    unsigned long win32;
    int dos;
  } cases[] = {
      {0, kOk},
      {2, kFileNotFound},
      {3, kPathNotFound},
      {5, kAccessDenied},
      {19, kWriteProtected},     // write-protected disk
      {21, kDriveNotReady},      // drive not ready
      {31, kCriticalBase + 12},  // general failure
      {39, kDiskWriteError},     // disk full
      {112, kDiskWriteError},    // disk full
      {123, kPathNotFound},      // a name that cannot be one
      {267, kPathNotFound},      // a file where a directory should be
      {109, kWriteFault},        // the reader of a pipe went away
      {29, kWriteFault},         // the device's own write fault
      {32, 32},                  // sharing violation, DOS's own number
      {1117, kGeneralFailure},        // an I/O device error, no DOS number of its own
  };
  for (auto& c : cases) EXPECT_EQ(error_from_win32(c.win32, "CreateFileW").code(), c.dos) << c.win32;
}

}  // namespace
}  // namespace dos
