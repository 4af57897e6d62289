#include "roles.h"

#include <gtest/gtest.h>

#include <string>

namespace station {
namespace {

constexpr dos::FileIdentity kSettings{1, 10}, kMailIn{1, 11}, kOtherVolume{2, 10};

// Only one file in two roles is refused: the same file taken twice in one role (a list named
// by two requests' runs, say) is no conflict, nor one inode number on two volumes.
TEST(RunFiles, TwoRolesOfOneFileAreFoundByIdentity) {
  RunFiles files;
  EXPECT_FALSE(files.take({Role::settings, "INIT.SRV", kSettings}));
  EXPECT_FALSE(files.take({Role::mail_in, "MAIL.IN", kMailIn}));
  EXPECT_FALSE(files.take({Role::list, "DXNEWS.DAT", kOtherVolume}));
  EXPECT_FALSE(files.take({Role::settings, "init.srv", kSettings}));
  std::optional<RoleFile> other = files.take({Role::spool, "file.tem", kSettings});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->role, Role::settings);
  EXPECT_EQ(other->name, "INIT.SRV");
  EXPECT_FALSE(files.other_than(Role::mail_in, kMailIn));
  EXPECT_TRUE(files.other_than(Role::request, kMailIn));
}

TEST(RunFiles, OneFileTextNamesBothRolesAndNames) {
  struct Case {
    RoleFile file, other;
    std::string text;
  };
  const Case cases[] = {
      {{Role::spool, "file.tem", kSettings}, {Role::settings, "INIT.SRV", kSettings}, "file.tem is another name of INIT.SRV"},
      {{Role::spool, "File.Tem", kSettings}, {Role::settings, "init.srv", kSettings}, "File.Tem is another name of init.srv"},
      {{Role::day_password, "MOTDEPASSEDUJOUR.TXT", kMailIn}, {Role::mail_in, "MAIL.IN", kMailIn},
       "MOTDEPASSEDUJOUR.TXT (the day's password file) is another name of MAIL.IN (the mail-in file)"},
  };
  for (const Case& c : cases) EXPECT_EQ(one_file_text(c.file, c.other), c.text);
}

}  // namespace
}  // namespace station
