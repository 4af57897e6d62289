// A run held just after one of its calls on a file, for a test that then acts as another hand
// would (the BBS's importer empties the file, another station's run appends): strace stops
// the program there, and the test lets it go on. No guess at how long the run takes to get
// there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace testkit {

// The call to hold at: the `nth` call of `syscall` that the run makes on the file (by its
// name or through a descriptor), as strace counts them.
struct HeldCall {
  std::string syscall;  // as strace names it: "flock", "read", "close"
  int nth = 1;
  std::string error;    // "EIO": the call fails with it as well; "": it goes to the kernel
  // Other calls on the file to fail, as strace takes them: "fallocate:error=ENOSPC:when=1".
  std::vector<std::string> also_failing = {};
};

class HeldRun {
 public:
  // Starts `name` with `args` under strace, the call counted on the file under each of
  // `names` (relative to options.cwd; a file that the run sees renamed needs both names).
  HeldRun(const std::string& name, const std::vector<std::string>& args, const RunOptions& options,
          const std::vector<std::string>& names, const HeldCall& call);

  // True once the run stands held after the call; false when it ended first, or after 10 s.
  bool wait_until_held();
  // Lets the held run go on.
  void release();
  RunResult wait() { return run_.wait(); }

 private:
  TempDir trace_dir_;  // strace's record of the held call, which says when it holds
  Child run_;
  int held_pid_ = -1;
};

// True once a process that `root` started, itself or a descendant, stands at the entry of the
// system call `number` (SYS_ftruncate): where strace's delay_enter holds a call that must not
// be made yet. False when `still_running` turns false first, or after 10 s.
bool wait_for_call_entry(int root, long number, const std::function<bool()>& still_running);

}  // namespace testkit
