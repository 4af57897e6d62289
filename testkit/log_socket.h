// A datagram socket that stands in for the host's log socket in a test: a run given it (in
// RunOptions::log) finds it as /dev/log, in a private mount namespace of its own, and what the
// run logs can be read back here as the host's log daemon would receive it.
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

namespace testkit {

struct LogMessage {
  int facility = -1;  // the syslog facility number: 2 mail, 10 authpriv, 1 user
  int severity = -1;  // 3 error, 4 warning, 5 notice, 6 info
  std::string ident;  // the program's name
  int pid = 0;
  std::string text;   // the line itself
  std::string raw;    // the datagram as sent
};

class LogSocket {
 public:
  LogSocket();
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;
  ~LogSocket();

  const std::string& path() const { return path_; }
  // The directory that a run's namespace keeps its own /dev in, made beside the socket.
  std::string scratch() const { return dir_ / "dev.host"; }
  // Every message received so far, oldest first.
  std::vector<LogMessage> messages();

 private:
  TempDir dir_;
  std::string path_;
  int fd_ = -1;
  std::vector<LogMessage> received_;
};

// Why a run cannot be given a log socket here ("" when it can): the namespace needs root, and
// the Windows programs log to the event log instead.
std::string log_socket_unavailable();

// One received datagram, parsed as a syslog line with the identity and process id.
LogMessage parse_log_message(const std::string& datagram);

}  // namespace testkit

// Skips a case that reads a run's log lines where a run cannot be given a log socket.
#define TESTKIT_NEEDS_LOG_SOCKET()                                                   \
  if (std::string why = ::testkit::log_socket_unavailable(); !why.empty()) GTEST_SKIP() << why
