// A run's own /dev/log: the host's /dev as it is, but with a test's socket as the log, in a
// mount namespace that the child enters between its fork and its exec.
#pragma once

#include <string>
#include <vector>

namespace testkit {

// Every path the child needs, made before the fork: after it the child makes system calls only.
struct LogNamespace {
  struct Entry {
    std::string path;         // in the run's /dev
    std::string host_path;    // the host's entry, bound there; empty for a link
    std::string link;         // the target of a symbolic link
    bool directory = false;
  };
  std::string socket;     // the test's socket, which /dev/log names
  std::string host_dev;   // where the host's /dev stays reachable in the namespace
  std::vector<Entry> entries;
};

// The namespace for `socket`, the host's /dev kept under `host_dev`; a real log socket of
// the host stays out of it.
LogNamespace log_namespace(const std::string& socket, const std::string& host_dev);

// In the child: a tmpfs over /dev in a mount namespace of its own, every entry bound back
// from the host's. On a failure the child ends with status 125, saying which step failed.
void enter_log_namespace(const LogNamespace& space);

// Ends the child with status 125, after "testkit: WHAT: " and errno's words on standard error.
[[noreturn]] void child_fails(const char* what);

}  // namespace testkit
