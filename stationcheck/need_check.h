// A step of a program's run judged against the station as it stands, by the rights of the
// user the check runs as: the programs' own statement of what their steps need, not a copy.
#pragma once

#include <string>
#include <string_view>

#include "dos/file_status.h"
#include "dos/needs.h"
#include "dos/status.h"
#include "finding.h"

namespace stationcheck {

struct Verdict {
  dos::Answer met = dos::Answer::yes;
  std::string why;        // what stands in the way, or why it cannot be told
  dos::Status refusal;    // what the run would meet where it is not met
  bool exists = true;     // the name stands for something now
  dos::FileKind kind = dos::FileKind::regular;
  bool whole = false;     // `why` says what the run does (waits for ever), not only what stands in its way
};

// Judges `step` on the file `name` (as the program names it); `program` is who would meet it
// ("distserver"), for the words of a file that is not a file.
Verdict judge(const dos::Step& step, std::string_view name, std::string_view program);

// Says the verdict on `file`: an error, "<why>: <consequence>", where the step is not met; a
// plain line where the host cannot tell. True unless the step fails.
bool report(const Verdict& verdict, const std::string& file, std::string_view consequence, Findings& findings,
            int line = 0);

// Why `directory` takes no new file from this user: "" when it does, or when the host cannot
// tell without trying.
std::string cannot_create_in(const std::string& directory);

}  // namespace stationcheck
