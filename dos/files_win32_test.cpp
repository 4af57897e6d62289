/*
 * Runs the file layer against real files on a Windows host and compares what it reports with what
 * the host says. Small helpers ask Windows directly for attribute bits, the running user's SID and
 * the allow entries of a file's access list, so that expected values do not come from the code
 * under test. The SID helpers answer a failure with a marker text instead of stopping, and the
 * test's comparison then shows it.
 */
#include "files.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
  Result<std::size_t> count = file.read(bytes);
  ASSERT_TRUE(count.ok()) << failure_text(count.status());
  EXPECT_EQ(std::string(bytes, *count), "call");
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(remove_file(dir / "Init.Srv"), kOk);
  EXPECT_FALSE(testkit::exists(dir / "INIT.SRV"));
}

constexpr const char* kLocalSystem = "S-1-5-18";

std::string text_of(PSID sid) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "?";
  std::string shown = text;
  LocalFree(text);
  return shown;
}

std::string our_user() {
  HANDLE token = nullptr;
  // TOKEN_USER holds a pointer to a SID that Windows writes into the same buffer, so the buffer
  // must be larger than the struct and stay alive while the SID is read.
  alignas(TOKEN_USER) char user[256];
  DWORD length = 0;
  std::string shown = "?";
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &length)) {
      shown = text_of(reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    }
    CloseHandle(token);
  }
  return shown;
}

// Who a file's access list lets in, in its order.
std::vector<std::string> granted(const std::string& name) {
  std::vector<std::string> sids;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring path = std::filesystem::path(name).wstring();
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    return {"<no access list>"};
  }
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    // Deny entries are passed over. SidStart is the first word of a SID stored inside the entry,
    // so its address is the SID.
    if (GetAce(dacl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE) {
      sids.push_back(text_of(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
    }
  }
  // dacl points into descriptor, so this one call frees both, and it must wait until the loop has
  // read the entries.
  LocalFree(descriptor);
  return sids;
}

TEST(File, AnOwnerOnlyFileLetsInItsOwnerAloneAndAnOldFileKeepsItsAccess) {
  TempDir dir;
  File file;
  ASSERT_EQ(file.open(dir / "secret", OpenMode::create, Privacy::owner_only), kOk);
  ASSERT_EQ(file.close(), kOk);
  std::vector<std::string> secret = granted(dir / "secret");
  // Without this check an empty list would pass the loop below, which would then have nothing to
  // test.
  EXPECT_NE(std::find(secret.begin(), secret.end(), our_user()), secret.end()) << our_user();
  for (const std::string& sid : secret) {
    // Wine shows the system beside the owner on every file.
    EXPECT_TRUE(sid == our_user() || sid == kLocalSystem) << sid << " may read the file";
  }

  write_file(dir / "old", "yesterday");
  std::vector<std::string> before = granted(dir / "old");
  // Opening an existing name with create, owner_only asked for again, must leave the list equal to
  // the snapshot, order included.
  ASSERT_EQ(file.open(dir / "old", OpenMode::create, Privacy::owner_only), kOk);
  ASSERT_EQ(file.close(), kOk);
  EXPECT_EQ(granted(dir / "old"), before) << "an existing file keeps the access it had";
}

TEST(Attributes, AreTheHostsOwn) {
  TempDir dir;
  std::string path = dir / "file";
  write_file(path, "");
  auto marks = [&] {
    Result<std::uint8_t> attributes = get_attributes(path);
    EXPECT_TRUE(attributes.ok()) << failure_text(attributes.status());
    // The mask drops other marks, such as the archive mark that Windows sets on new files. A
    // failed read gives 0xFF instead of touching a missing value.
    return attributes.ok() ? *attributes & (kHidden | kReadOnly | kSystem) : 0xFF;
  };
  ASSERT_EQ(set_attributes(path, kHidden), kOk);
  EXPECT_EQ(host_attributes(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(marks(), kHidden);

  ASSERT_EQ(set_attributes(path, kReadOnly | kHidden | kSystem), kOk);
  EXPECT_EQ(marks(), kReadOnly | kHidden | kSystem);

  ASSERT_EQ(set_attributes(path, 0), kOk);
  EXPECT_EQ(marks(), 0);

  // In the first two only the file is missing; nodir/x lacks its directory too and gets the other
  // number.
  EXPECT_EQ(set_attributes(dir / "missing", kArchive), kFileNotFound);
  EXPECT_EQ(get_attributes(dir / "missing"), kFileNotFound);
  EXPECT_EQ(get_attributes(dir / "nodir/x"), kPathNotFound);
}

TEST(FilesWin32, NamesOfDevicesAndBytesThatNoNameCanHold) {
  // The part before the dot decides, whatever its case and even with a blank after it: AUX .DAT is
  // a device. COM1 is one, COM10 and COM are not.
  const struct {
    const char* name;
    bool device;
  } devices[] = {
      {"NUL.DAT", true}, {"nul", true}, {"Con.dat", true}, {"COM1.DAT", true}, {"lpt9", true}, {"AUX .DAT", true},
      {"COM10.DAT", false}, {"CONSOLE.DAT", false}, {"DXNEWS.DAT", false}, {"COM.DAT", false},
  };
  for (const auto& row : devices) EXPECT_EQ(names_device(row.name), row.device) << row.name;
  for (const char* name : {"MA<IL.IN", "MAIL.IN|X", "MA?L.IN", "A*", "TAB\tIN"}) EXPECT_FALSE(host_can_name(name)) << name;
  EXPECT_TRUE(host_can_name("C:\\ORVIK\\MAIL.IN"));
}

}  // namespace
}  // namespace dos
