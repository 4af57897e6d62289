// The ways of names through symbolic links, in a directory of links as a careless hand leaves
// a station: links to other spellings of names that are themselves links.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "roles.h"

namespace station {
namespace {

namespace fs = std::filesystem;

// A fresh directory, the current one while the test runs.
class LinkDirectory {
 public:
  LinkDirectory() {
    fs::create_directories(path_);
    EXPECT_EQ(::chdir(path_.c_str()), 0);
  }
  ~LinkDirectory() {
    EXPECT_EQ(::chdir(home_.c_str()), 0);
    fs::remove_all(path_);
  }
  void link(const std::string& target, const std::string& name) const { fs::create_symlink(target, path_ / name); }

 private:
  fs::path home_ = fs::current_path();
  fs::path path_ = fs::temp_directory_path() / ("roles-links-" + std::to_string(::getpid()));
};

TEST(NamesOnTheWay, LinksAreFollowedThroughOtherSpellingsAndEndWhereANameComesBack) {
  LinkDirectory here;
  here.link("rEQUEST.MSG", "MAIL.IN");
  here.link("mAIL.IN", "REQUEST.MSG");
  here.link("file.tem", "MOTDEPASSEDUJOUR.TXT");
  EXPECT_EQ(names_on_the_way("MAIL.IN"), (std::vector<std::string>{"MAIL.IN", "rEQUEST.MSG"}));
  EXPECT_EQ(names_on_the_way("./mail.in"), (std::vector<std::string>{"mail.in", "rEQUEST.MSG"}));
  EXPECT_EQ(names_on_the_way("JOUR.TXT"), (std::vector<std::string>{"JOUR.TXT"}));

  struct Case {
    std::string a, b;
    bool one_file, a_leads_through_b;
  };
  const Case cases[] = {
      {"MOTDEPASSEDUJOUR.TXT", "MAIL.IN", false, false},
      {"MOTDEPASSEDUJOUR.TXT", "FILE.TEM", true, true},
      // file.tem's own link is no way of the day's file: distserver takes the name away.
      {"file.tem", "MOTDEPASSEDUJOUR.TXT", true, false},
      {"REQUEST.MSG", "mail.in", true, true},
      {"motdepassedujour.txt", "MOTDEPASSEDUJOUR.TXT", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(made_as_one(c.a, c.b), c.one_file) << c.a << " " << c.b;
    EXPECT_EQ(leads_through(c.a, c.b), c.a_leads_through_b) << c.a << " " << c.b;
  }
}

}  // namespace
}  // namespace station
