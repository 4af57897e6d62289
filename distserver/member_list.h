// A distribution list file: words up to the end word, upper-cased, one member each.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/files.h"
#include "failure.h"
#include "station/roles.h"

namespace distserver {

// True for a name that stands for a file of the station directory itself: the list name
// comes from the request, and must not lead anywhere else (another directory, a device, or
// a shorter name that a NUL byte would cut it to).
bool is_plain_file_name(std::string_view name);

// The letters a to z in upper case; every other character as it is.
std::string upper_case(std::string_view word);

// True when two calls are the same, the letters A to Z compared without regard to case.
bool same_call(std::string_view a, std::string_view b);

// Gathers the members of a list file from its chunks: words separated by blanks, tabs and
// line ends, of any length, up to the first word that begins with "*".
class MemberWords {
 public:
  void take(std::string_view chunk);
  // The end of the file ends the last word.
  void finish();
  bool ended() const { return ended_; }
  const std::vector<std::string>& members() const { return members_; }
  std::vector<std::string> take_members() { return std::move(members_); }

 private:
  void end_word();

  std::vector<std::string> members_;
  std::string word_;
  bool ended_ = false;
};

// Reads the list file of `list_name` (the name followed by ".DAT"), opened in `list` and taken
// in `files`. False, with `failure` said, when the name is not a plain file name, the file
// cannot be opened or read, or it is another of the run's files.
bool read_member_list(std::string_view list_name, std::vector<std::string>& members, dos::File& list,
                      station::RunFiles& files, Failure& failure);
// The same, for a caller that wants only the answer.
inline bool read_member_list(std::string_view list_name, std::vector<std::string>& members) {
  dos::File list;
  station::RunFiles files;
  Failure failure;
  return read_member_list(list_name, members, list, files, failure);
}

}  // namespace distserver
