#include "roles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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

// Which program stands between two roles of one file, whichever of the two a program takes
// first; the harm named is update's, whose nightly write no run refuses.
TEST(Refusal, EachPairOfRolesInEitherOrder) {
  struct Case {
    Role a, b;
    SpoolName spool;
    Refusal refusal;
  };
  const Case cases[] = {
      {Role::day_password, Role::request, SpoolName::own_file, Refusal::harm},
      {Role::day_password, Role::list, SpoolName::own_file, Refusal::harm},
      {Role::password_source, Role::mail_in, SpoolName::own_file, Refusal::update},
      {Role::day_password, Role::settings, SpoolName::own_file, Refusal::update},
      {Role::password_source, Role::list, SpoolName::own_file, Refusal::distserver},
      {Role::spool, Role::list, SpoolName::own_file, Refusal::distserver},
      {Role::spool, Role::list, SpoolName::other_name, Refusal::none},
      {Role::spool, Role::request, SpoolName::other_name, Refusal::distserver},
      {Role::list, Role::list, SpoolName::own_file, Refusal::none},
  };
  for (const Case& c : cases) {
    for (auto [a, b] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
      SCOPED_TRACE(std::string(role_words(a)) + " and " + std::string(role_words(b)));
      EXPECT_EQ(refusal_of(a, b, c.spool), c.refusal);
      if (c.refusal == Refusal::harm) {
        EXPECT_EQ(harm_words(a, b), "update would write the day's password into it every night");
      }
    }
  }
}

}  // namespace
}  // namespace station
