#include "files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "error_codes.h"
#include "testkit/temp_dir.h"

namespace dos {
namespace {

using testkit::TempDir;
using testkit::write_file;

DWORD host_attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

TEST(File, NamesAreFoundWithoutRegardToCase) {
  TempDir dir;
  write_file(dir / "INIT.SRV", "call");
  File file;
  ASSERT_EQ(file.open(dir / "init.srv", OpenMode::read), kOk);
  char bytes[8];
  std::size_t count = 0;
  ASSERT_EQ(file.read(bytes, count), kOk);
  EXPECT_EQ(std::string(bytes, count), "call");
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(remove_file(dir / "Init.Srv"), kOk);
  EXPECT_FALSE(testkit::exists(dir / "INIT.SRV"));
}

TEST(Attributes, AreTheHostsOwn) {
  TempDir dir;
  std::string path = dir / "file";
  write_file(path, "");
  std::uint8_t attributes = 0;
  ASSERT_EQ(set_attributes(path, kHidden), kOk);
  EXPECT_EQ(host_attributes(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(get_attributes(path, attributes), kOk);
  EXPECT_EQ(attributes & (kHidden | kReadOnly | kSystem), kHidden);

  ASSERT_EQ(set_attributes(path, kReadOnly | kHidden | kSystem), kOk);
  ASSERT_EQ(get_attributes(path, attributes), kOk);
  EXPECT_EQ(attributes & (kHidden | kReadOnly | kSystem), kReadOnly | kHidden | kSystem);

  ASSERT_EQ(set_attributes(path, 0), kOk);
  ASSERT_EQ(get_attributes(path, attributes), kOk);
  EXPECT_EQ(attributes & (kHidden | kReadOnly | kSystem), 0);

  EXPECT_EQ(set_attributes(dir / "missing", kArchive), kFileNotFound);
  EXPECT_EQ(get_attributes(dir / "missing", attributes), kFileNotFound);
  EXPECT_EQ(get_attributes(dir / "nodir/x", attributes), kPathNotFound);
}

}  // namespace
}  // namespace dos
