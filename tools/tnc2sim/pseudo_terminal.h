// The serial cable to a TNC2, on a host without one: a pseudo-terminal whose device the
// program opens as its COM port, while the TNC2's side reads and writes the other end.
#pragma once

#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>

namespace tnc2sim {

// How the line stands before the program opens it.
enum class Start {
  raw,     // 300 bit/s, no echo, no line editing: what the TNC2 sends waits untouched
  cooked,  // as the host makes a new terminal
};

class PseudoTerminal {
 public:
  explicit PseudoTerminal(Start start = Start::raw);
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  // The device the program opens ("/dev/pts/7").
  const std::string& device() const { return device_; }
  // The TNC2's end, for poll().
  int tnc_side() const { return master_; }

  // What the TNC2 sends down the line.
  void send(std::string_view bytes);
  // Sends, then returns once the bytes wait at the program's end (the host hands them over
  // a moment later): for what the TNC2 sent before the program opened the line.
  void send_waiting(std::string_view bytes);
  // What the program sent, as it arrives: stops at `count` bytes, or when nothing more came
  // for `quiet`.
  std::string receive(std::size_t count, std::chrono::milliseconds quiet);
  // Everything that arrives until the line has been quiet for `quiet`.
  std::string receive_all(std::chrono::milliseconds quiet) { return receive(std::string::npos, quiet); }
  // What the TNC2 sent and the program left on the line, taken off it now.
  std::string left_unread();
  // The settings of the line as the host reports them now.
  termios settings() const;

 private:
  int master_ = -1;
  int slave_ = -1;  // held, so the line never hangs up between the program's opens
  std::string device_;
};

// For a test in its own process: COM1 and COM2 stand for the given devices while it lives,
// so that nothing reaches the machine's own serial ports.
class PortTable {
 public:
  PortTable(const std::string& com1, const std::string& com2);
  PortTable(const PortTable&) = delete;
  PortTable& operator=(const PortTable&) = delete;
  ~PortTable();
};

}  // namespace tnc2sim
