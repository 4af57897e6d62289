/*
 * Answers what can be told without calling the host: whether a file is open in the direction
 * asked, what a new file beside another is called, whether two names are one to DOS, and how a
 * loss is worded. make_new_file draws its names from replacement_name and leaves the making to the
 * caller's function. is_replacement_name accepts just the shape that replacement_name writes, so
 * the two must change together.
 */
#include "files.h"

#include <cstdio>
#include <vector>

#include "error_codes.h"
#include "new_file.h"

namespace dos {

Status File::check_open() const { return is_open() ? kOk : kFileNotOpen; }

namespace {

bool for_input(OpenMode mode) { return mode == OpenMode::read || mode == OpenMode::inspect; }

}  // namespace

// A closed file is answered first, so a mode_ left from an earlier opening never counts. A file
// open for writing may be read only when reads_back_ is set.
Status File::check_input() const {
  if (!is_open()) return kFileNotOpen;
  return for_input(mode_) || reads_back_ ? kOk : kFileNotOpenForInput;
}

Status File::check_output() const {
  if (!is_open()) return kFileNotOpen;
  return for_input(mode_) ? kFileNotOpenForOutput : kOk;
}

Status File::write(std::string_view bytes) {
  std::size_t written = 0;
  return write(bytes, written);
}

namespace {

constexpr std::string_view kReplacementStart = "~";
constexpr std::string_view kReplacementEnd = ".TMP";
constexpr std::size_t kReplacementDigits = 7;
// Tries this many names for a new file before giving up: another run would have to hold
// every one of them.
constexpr int kNewNameTries = 100;

// Capitals only, as %07X writes them.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string replacement_name(unsigned number) {
  char digits[kReplacementDigits + 1];
  // The mask keeps the 28 bits that seven digits hold. Without it 0x12345678 would be cut to
  // 1234567, and since the lost digit is the one that changes from try to try, neighbouring seeds
  // would give one name.
  std::snprintf(digits, sizeof digits, "%07X", number & 0xFFFFFFFu);
  return std::string(kReplacementStart) + digits + std::string(kReplacementEnd);
}

bool is_replacement_name(std::string_view name) {
  // 1 + 7 + 4 = 12 characters, checked first so that the substr below is within the name.
  if (name.size() != kReplacementStart.size() + kReplacementDigits + kReplacementEnd.size()) return false;
  if (!name.starts_with(kReplacementStart) || !name.ends_with(kReplacementEnd)) return false;
  std::string_view digits = name.substr(kReplacementStart.size(), kReplacementDigits);
  for (char c : digits) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

Result<std::string> make_new_file(const std::string& directory, unsigned seed,
                                  const std::function<NameTry(const std::string& path)>& make,
                                  const Status& all_taken) {
  for (int tries = 0; tries < kNewNameTries; ++tries, ++seed) {
    const std::string path = directory + replacement_name(seed);
    NameTry made = make(path);
    // A taken name moves on to the next seed; any other failure would meet the next name too, so
    // it ends the search.
    if (made.taken) continue;
    if (made.status) return made.status;
    return path;
  }
  return all_taken;
}

bool same_file_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Folds by 32 and without a locale: 'a' (97) becomes 'A' (65).
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

Unkept& Unkept::operator|=(const Unkept& other) {
  owner = owner || other.owner;
  mode = mode || other.mode;
  attributes = attributes || other.attributes;
  marks = marks || other.marks;
  return *this;
}

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

std::string marks_words(std::uint8_t marks) {
  // An exact match, not a bit test: hidden with read-only (0x03) gets the general words.
  if (marks == kHidden) return "the hidden mark";
  if (marks == kReadOnly) return "the read-only mark";
  return "the marks";
}

}  // namespace

std::string unkept_words(const Unkept& unkept, std::uint8_t marks) {
  std::vector<std::string> kept;
  if (unkept.owner) kept.push_back("the owner");
  if (unkept.mode) kept.push_back("the mode");
  if (unkept.attributes) kept.push_back("the access list and extended attributes");
  std::vector<std::string> clauses;
  if (!kept.empty()) clauses.push_back(joined(kept) + " could not be kept");
  if (unkept.marks) clauses.push_back(marks_words(marks) + " could not be set");
  if (clauses.empty()) return {};
  return joined(clauses) + ": the file system has none";
}

}  // namespace dos
