// What a check of the station found: one line each, ok, warning or error, naming the file
// (and its line where there is one) and saying in plain words what the programs will do.
#pragma once

#include <string>
#include <vector>

#include "dos/status.h"

namespace stationcheck {

enum class Level { ok, warning, error };

struct Finding {
  Level level = Level::ok;
  std::string file;  // as the programs name it, bytes of the station (code page 437)
  int line = 0;      // 0: the finding is about the whole file
  std::string text;
};

class Findings {
 public:
  void ok(std::string file, std::string text, int line = 0) { add(Level::ok, std::move(file), std::move(text), line); }
  void warning(std::string file, std::string text, int line = 0) {
    add(Level::warning, std::move(file), std::move(text), line);
  }
  void error(std::string file, std::string text, int line = 0) {
    add(Level::error, std::move(file), std::move(text), line);
  }
  void add(Level level, std::string file, std::string text, int line = 0);
  void add_all(const Findings& other);

  const std::vector<Finding>& all() const { return all_; }
  int count(Level level) const;

 private:
  std::vector<Finding> all_;
};

// "error    INIT.SRV:18: ..." with no line end; bytes of the station left as they are.
std::string finding_line(const Finding& finding);

// "1 error, 2 warnings".
std::string counts_text(const Findings& findings);

// A text of the station's files shown in quotes, so that blanks at its ends can be seen.
std::string in_quotes(std::string_view text);

// What a failure of the platform layer means, in the words of every program's log line:
// dos::failure_text ("open: No such file or directory").
std::string error_words(const dos::Status& failure);

// "1 member", "3 members".
std::string counted(std::size_t count, std::string_view one, std::string_view many);

}  // namespace stationcheck
