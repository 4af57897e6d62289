// A distribution list file: the members are its words up to the first that begins with "*",
// upper-cased; none is empty, none holds a blank, none begins with "*", none holds a to z.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "distserver/member_list.h"
#include "plain_text.h"
#include "property.h"
#include "scratch_directory.h"

namespace {

std::vector<std::string> plain_members(std::string_view bytes) {
  std::vector<std::string> members;
  for (std::string word : fuzz::plain_words(fuzz::plain_text(bytes), " \t\n")) {
    if (word.front() == '*') break;
    for (char& c : word) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    members.push_back(word);
  }
  return members;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzz::hold;
  fuzz::InputFile input("LIST.DAT", data, size);
  std::string_view bytes = input.bytes();

  std::vector<std::string> members;
  hold(distserver::read_member_list("LIST", members), "a list file on disk reads");
  for (const std::string& member : members) {
    hold(!member.empty(), "no member is empty");
    hold(member.find_first_of(" \t\n") == std::string::npos, "no member holds a blank or a line end");
    hold(member.front() != '*', "no member begins with \"*\"");
    hold(member.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos, "every member is upper-cased");
  }
  hold(members == plain_members(bytes), "the members are the file's words up to the end word");
  return 0;
}
