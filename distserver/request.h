// A request message as the BBS hands it over: the addressing line that names the list and the
// sender, the subject line, and the body that goes, without its route lines, to every member.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dos/files.h"
#include "dos/text_file.h"
#include "failure.h"
#include "station/roles.h"

namespace distserver {

struct Request {
  std::string list_name;  // as the message gives it: the To name of the acknowledgement
  std::string sender;
  std::string subject;
  // The body as the spool file holds it: its bytes, and whether its last line has no line end.
  std::uint64_t body_bytes = 0;
  bool body_line_open = false;
};

// Takes the list name (second word) and the sender (fourth word) from the addressing line.
void take_addressing(std::string_view chunk, Request& request);

// Tells a body's route lines ("R:", put there by the BBSs on the way) from the lines that the
// copies carry. Only a chunk that starts a line, or goes on with a route line, can be one: the
// tail of a long line never is.
class RouteFilter {
 public:
  // `at_line_start`: the chunk before the body ended its line.
  explicit RouteFilter(bool at_line_start) : may_be_route_(at_line_start) {}
  // True when the chunk goes into the copies.
  bool keep(std::string_view chunk);

 private:
  bool may_be_route_;
};

// What a reading of a request message found besides the request itself.
struct MessageShape {
  int lines_read = 0;            // 2 once the addressing and the subject line were there
  std::uint64_t body_lines = 0;  // of the body that the copies carry, its last without a line end not counted
  int route_lines = 0;           // chunks left out as route lines
};

// Reads a request message as a run reads it: the addressing and subject lines into `request`,
// then every chunk of the body that the copies carry, route lines left out, to `body`. A
// failed read stops it; the reader tells.
MessageShape read_message(dos::TextReader& reader, Request& request,
                          const std::function<void(std::string_view)>& body);

enum class Spooled {
  not_made,    // the spool file could not be created or emptied: nothing changed
  unfinished,  // the spool file was made, but the message could not be read or the body written
  complete,
};

// Reads the request message at `path` into `message` and writes its body, without route lines,
// to the spool file, which the run makes its own first (dos::File::make_own) and keeps open in
// `spool`, to read the copies back from. Both are taken in `files`: a request that is another
// of the run's files is refused. `failure` is said unless it is complete.
Spooled spool_request(std::string_view path, Request& request, dos::File& spool, dos::File& message,
                      station::RunFiles& files, Failure& failure);

// Whether the body was spooled, for a caller that wants only the answer.
inline bool spool_request(std::string_view path, Request& request) {
  dos::File spool, message;
  station::RunFiles files;
  Failure failure;
  return spool_request(path, request, spool, message, files, failure) == Spooled::complete;
}

}  // namespace distserver
