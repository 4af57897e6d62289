// The station's requests to stop a program (a shutdown, a closed terminal, a break, a quit):
// held off while a step runs that must not be cut, and told afterwards, so that the program
// finishes the step, says what it did, and then ends as it was asked.
#pragma once

namespace dos {

// Which request came; the first one counts.
enum class StopRequest { none, terminate, hang_up, interrupt, quit };

// While it lives, a stop request waits instead of ending the program. One at a time.
class StopHold {
 public:
  StopHold();
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;
  // Ends the hold: a request that came after the last look is acted on now, as if no hold had
  // been (the program's handlers, or the host's default).
  ~StopHold();

  // Whether a request has come since the hold began; once seen, it is the hold's to act on.
  bool requested() const { return which() != StopRequest::none; }
  StopRequest which() const;

  // Ends the program as the request would have without the hold: by that signal on POSIX, with
  // the console's break status on Windows. Without a request it ends as an interrupt would.
  [[noreturn]] void end_as_requested();

  // The program has done its work and said so: from here the hold lasts until it ends, by the
  // status of what it did. A request that comes now is dropped, as the program ends at once
  // anyway; one seen before is the program's to have said in its line.
  void hold_to_exit() { to_exit_ = true; }

 private:
  mutable StopRequest seen_ = StopRequest::none;
  bool to_exit_ = false;
};

}  // namespace dos
