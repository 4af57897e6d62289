// The TNC2 stand-in: a pseudo-terminal that answers as a TNC2 in command mode does, and
// tells on its standard output what it heard and the clock it was given.
//
//   tnc2sim [--link NAME] [--once]
//     --link NAME  also make NAME a symbolic link to the device (removed at the end)
//     --once       end after the clock has been set
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "pseudo_terminal.h"
#include "testkit/visible.h"

namespace {

constexpr std::string_view kPrompt = "cmd:";
constexpr std::string_view kBanner = "\r\nTNC2 stand-in, command mode\r\n";
constexpr std::size_t kStampLength = 10;

volatile sig_atomic_t g_stop = 0;
void stop(int) { g_stop = 1; }

struct Options {
  std::string link;
  bool once = false;
};

struct Tnc2 {
  tnc2sim::PseudoTerminal line;
  std::string heard;  // the characters since the last carriage return
  bool clock_set = false;
  bool speed_told = false;
};

unsigned line_speed(const termios& t) {
  switch (cfgetospeed(&t)) {
    case B110: return 110;
    case B150: return 150;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    default: return 0;
  }
}

// "DA " and exactly ten digits: YYMMDDhhmm.
bool is_daytime(std::string_view command) {
  if (command.size() != 3 + kStampLength || command.substr(0, 3) != "DA ") return false;
  for (char c : command.substr(3)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void say(Tnc2& tnc, std::string_view text) {
  tnc.line.send(text);
  std::printf("out: %s\n", testkit::visible(text).c_str());
}

void answer(Tnc2& tnc) {
  std::string command = tnc.heard;
  tnc.heard.clear();
  std::printf("in : %s\n", testkit::visible(command + '\r').c_str());
  if (!tnc.speed_told) {
    std::printf("line: %u bit/s\n", line_speed(tnc.line.settings()));
    tnc.speed_told = true;
  }
  if (command.empty()) {
    say(tnc, std::string(kBanner) + std::string(kPrompt));
  } else if (is_daytime(command)) {
    std::string_view s = std::string_view(command).substr(3);
    std::printf("clock set to %s (yy/mm/dd %.2s/%.2s/%.2s, %.2s:%.2s)\n", std::string(s).c_str(), s.data(),
                s.data() + 2, s.data() + 4, s.data() + 6, s.data() + 8);
    tnc.clock_set = true;
    say(tnc, "\r\n" + std::string(kPrompt));
  } else {
    say(tnc, "\r\n?EH\r\n" + std::string(kPrompt));
  }
}

// Takes what came down the line, answering at each carriage return.
void take_input(Tnc2& tnc) {
  std::string got = tnc.line.receive(256, std::chrono::milliseconds(0));
  for (char c : got) {
    if (c == '\r') {
      answer(tnc);
    } else {
      tnc.heard += c;
    }
  }
  std::fflush(stdout);
}

Options parse(int argc, char* argv[]) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--once") {
      options.once = true;
    } else if (arg == "--link" && i + 1 < argc) {
      options.link = argv[++i];
    } else {
      std::fprintf(stderr, "usage: tnc2sim [--link NAME] [--once]\n");
      std::exit(2);
    }
  }
  return options;
}

int run(const Options& options) {
  Tnc2 tnc;
  std::printf("%s\n", tnc.line.device().c_str());
  std::fflush(stdout);
  if (!options.link.empty() && ::symlink(tnc.line.device().c_str(), options.link.c_str()) != 0) {
    std::perror(options.link.c_str());
    return 1;
  }
  while (!g_stop && !(options.once && tnc.clock_set)) {
    pollfd p{tnc.line.tnc_side(), POLLIN, 0};
    int ready = ::poll(&p, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    take_input(tnc);
  }
  if (!options.link.empty()) ::unlink(options.link.c_str());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  Options options = parse(argc, argv);
  struct sigaction action {};
  action.sa_handler = stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tnc2sim: %s\n", e.what());
    return 1;
  }
}
