/*
 * Turns the text of a list file into member calls. read_member_list vets the name, opens and takes
 * the file, then feeds its chunks to a MemberWords until the end word or the end of the file. An
 * unfinished word is carried from one chunk to the next, so a chunk may break anywhere.
 */
#include "member_list.h"

#include <algorithm>

#include "dos/error_codes.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "needs.h"
#include "station.h"
#include "taken_file.h"

namespace distserver {
namespace {

constexpr char kEndMark = '*';

bool separates_words(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Plain range tests, not toupper, so no locale can alter a byte above 0x7F.
char upper_letter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos &&
         dos::host_can_name(name) && !dos::names_device(std::string(name) + std::string(kListSuffix));
}

std::string upper_case(std::string_view word) {
  std::string upper(word);
  std::ranges::transform(upper, upper.begin(), upper_letter);
  return upper;
}

bool same_call(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, upper_letter, upper_letter);
}

void MemberWords::take(std::string_view chunk) {
  if (ended_) return;
  for (char c : chunk) {
    if (separates_words(c)) {
      end_word();
    } else if (word_.empty() && c == kEndMark) {
      // In "LA1B *END LA2C" the blank has already stored LA1B, so word_ is empty here and finish()
      // adds nothing more.
      ended_ = true;
      return;
    } else {
      word_ += c;
    }
  }
}

void MemberWords::finish() { end_word(); }

void MemberWords::end_word() {
  // Several separators in a row must not make an empty member.
  if (word_.empty()) return;
  members_.push_back(upper_case(word_));
  word_.clear();
}

bool read_member_list(std::string_view list_name, std::vector<std::string>& members, dos::File& list,
                      station::RunFiles& files, Failure& failure) {
  const std::string name = std::string(list_name) + std::string(kListSuffix);
  // is_plain_file_name refuses such a name too; testing it first gives the failure its own reason.
  if (!dos::host_can_name(list_name)) return failed(failure, name, "open", std::string(dos::kUnnamableReason));
  if (!is_plain_file_name(list_name)) return failed(failure, name, "open", "not a file of the station directory");
  if (dos::Status error = dos::open_for(list, name, kListStep)) return failed(failure, name, kListStep.operation, error);
  if (!take_file(files, station::Role::list, name, list, failure)) return false;
  dos::TextReader reader(list);
  MemberWords words;
  std::string chunk;
  while (!words.ended() && reader.read_chunk(chunk, kChunkMax)) words.take(chunk);
  // The loop also ends on a failed read; returning here leaves the caller's `members` untouched,
  // not cut short.
  if (dos::Status error = reader.error()) return failed(failure, name, "read", error);
  words.finish();
  members = words.take_members();
  return true;
}

}  // namespace distserver
