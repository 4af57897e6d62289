/*
 * Gathers the findings of the checks in one list and turns them into the words of a report. A
 * finding enters the list through add, whether it comes from the ok, warning and error shorthands
 * or from add_all, so repeats are dropped in one place and the rest keep the order in which they
 * were first said. The free functions below only build text and change no list.
 */
#include "finding.h"

#include <algorithm>

#include "dos/error_codes.h"

namespace stationcheck {
namespace {

std::string_view level_word(Level level) {
  switch (level) {
    case Level::ok: return "ok";
    case Level::warning: return "warning";
    case Level::error: return "error";
  }
  return "";
}

// Wide enough for "warning" and a blank, so that the files stand in one column.
constexpr std::size_t kLevelColumn = 9;

}  // namespace

void Findings::add(Level level, std::string file, std::string text, int line) {
  // Two checks that meet one fault (a list file, and the request to it) say it once.
  Finding finding{level, std::move(file), line, std::move(text)};
  auto same = [&](const Finding& said) {
    return said.level == finding.level && said.line == finding.line && said.file == finding.file &&
           said.text == finding.text;
  };
  if (std::ranges::none_of(all_, same)) all_.push_back(std::move(finding));
}

void Findings::add_all(const Findings& other) {
  // Going through add, not straight into the vector, also drops what both lists say.
  for (const Finding& finding : other.all()) add(finding.level, finding.file, finding.text, finding.line);
}

int Findings::count(Level level) const {
  return static_cast<int>(std::ranges::count(all_, level, &Finding::level));
}

std::string finding_line(const Finding& finding) {
  std::string line(level_word(finding.level));
  // Pads the word with blanks to nine characters: "error" gets four, "warning" two. A level word
  // longer than that would be cut here.
  line.resize(kLevelColumn, ' ');
  line += finding.file;
  if (finding.line > 0) line.append(":").append(std::to_string(finding.line));
  return line + ": " + finding.text;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string counts_text(const Findings& findings) {
  return counted(static_cast<std::size_t>(findings.count(Level::error)), "error", "errors") + ", " +
         counted(static_cast<std::size_t>(findings.count(Level::warning)), "warning", "warnings");
}

std::string error_words(const dos::Status& failure) { return dos::failure_text(failure); }

std::string in_quotes(std::string_view text) { return std::string("\"").append(text).append("\""); }

}  // namespace stationcheck
