#include "password_check.h"

#include <array>
#include <optional>

#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/files.h"
#include "dos/text_file.h"
#include "passtools/daily_shift/daily_shift.h"
#include "passtools/update/default_names.h"

namespace stationcheck {
namespace {

// The rest of a first line beyond what read_first_line takes: up to a CR, a Ctrl-Z or the end.
int count_rest_of_line(dos::File& file, std::uint64_t& length) {
  std::array<char, 4096> block{};
  for (;;) {
    std::size_t got = 0;
    if (int error = file.read(block, got); error != dos::kOk) return error;
    for (std::size_t i = 0; i < got; ++i) {
      if (block[i] == '\r' || block[i] == dos::kEndOfFile) return dos::kOk;
      ++length;
    }
    if (got == 0) return dos::kOk;
  }
}

int read_password_line(const std::string& name, PasswordLine& password) {
  dos::File file;
  if (int error = file.open(name, dos::OpenMode::read); error != dos::kOk) return error;
  if (int error = dos::read_first_line(file, password.line); error != dos::kOk) return error;
  password.length = password.line.size();
  if (password.line.size() < dos::kLineMax) return dos::kOk;
  return count_rest_of_line(file, password.length);
}

std::optional<PasswordLine> check_source(const std::string& name, Findings& findings) {
  PasswordLine source;
  if (int error = read_password_line(name, source); error != dos::kOk) {
    if (error == dos::kFileNotFound) {
      findings.warning(name, "missing: update without arguments answers \"sourcename non trouve\"");
    } else {
      findings.error(name, "cannot be read (" + error_words(error) + "): reltak and update answer as for a missing file");
    }
    return std::nullopt;
  }
  const std::string length = "its first line has " + counted(source.length, "character", "characters");
  if (source.length == 0) {
    findings.warning(name, "its first line is empty: so is the day's password, and reltak answers no position "
                           "but 0 from it");
  } else if (source.length > dos::kLineMax) {
    findings.warning(name, length + ": reltak and update use only its first " + std::to_string(dos::kLineMax));
  } else {
    findings.ok(name, length);
  }
  return source;
}

void check_destination(const std::string& name, const std::string& source_name,
                       const std::optional<PasswordLine>& source, Findings& findings) {
  dos::FileStatus status;
  if (dos::file_status(name, status) != dos::kOk) {
    findings.ok(name, "not written yet: update without arguments writes it");
    return;
  }
  if (status.others_may_read == true) {
    findings.warning(name, "readable by users other than its owner: they can read the day's password "
                           "(update gives a destination it creates to its owner alone; chmod 600 it)");
  } else if (!status.others_may_read) {
    findings.ok(name, "who besides its owner may read it cannot be told on this host");
  }
  PasswordLine written;
  if (int error = read_password_line(name, written); error != dos::kOk) {
    findings.error(name, "cannot be read (" + error_words(error) + ")");
    return;
  }
  if (!source) return;
  std::string today = source->line;
  daily_shift::shift_today(today);
  if (written.line == today) {
    findings.ok(name, "holds today's shifted line of " + source_name);
  } else {
    findings.warning(name, "does not hold today's shifted line of " + source_name +
                               ": update has not run today (or ran on another source, or with another key)");
  }
}

}  // namespace

void check_password_files(Findings& findings) {
  const std::string source_name = update::default_source_name();
  auto source = check_source(source_name, findings);
  check_destination(update::default_destination_name(), source_name, source, findings);
  if (daily_shift::uses_public_key()) {
    findings.warning("reltak, update",
                     "built with the public default key: anyone who reads the README can work out the day's "
                     "password; build both with a key of the station's own");
  } else {
    findings.ok("reltak, update", "built with a key of the station's own");
  }
}

}  // namespace stationcheck
