// tncclock's command line: the argument text is the command line without its blanks and control
// characters, cut at 80; the number conversion agrees with a plain reading of its rule; and the
// run refuses exactly as the port text and the speed text call for.
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos/command_line.h"
#include "dos/console.h"
#include "dos/system_log.h"
#include "property.h"
#include "scratch_directory.h"
#include "tncclock/clock_setting.h"
#include "tncclock/messages.h"

namespace {

using fuzz::hold;

// The rule's own bounds and speeds, kept apart from the program's constants so that those are
// checked too.
constexpr std::size_t kArgumentTextMax = 80;
constexpr std::size_t kPortTextMax = 3;
constexpr std::array<int, 5> kLineSpeeds = {600, 1200, 2400, 4800, 9600};

// An optional sign, then decimal digits within a signed 32-bit number, or "$" and at most 32
// bits of hexadecimal digits, negated after a "-" as 32 bits are; 0 for anything else.
std::int32_t plain_number(std::string_view text) {
  bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  bool hex = text.starts_with('$');
  if (hex) text.remove_prefix(1);
  std::string_view digits = hex ? "0123456789ABCDEFabcdef" : "0123456789";
  if (text.empty() || text.find_first_not_of(digits) != std::string_view::npos) return 0;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
  if (text.size() > (hex ? 8u : 10u)) return 0;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
  std::uint64_t limit = hex ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
  if (value > limit) return 0;
  std::int64_t signed_value = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(signed_value & 0xFFFFFFFF));
}

std::int16_t plain_low_word(std::int32_t value) {
  std::int32_t low = value & 0xFFFF;
  return static_cast<std::int16_t>(low >= 0x8000 ? low - 0x10000 : low);
}

// What the screen shows for the argument text. No COM device opens here, so a line that
// passes both checks is refused as a port without input and output.
std::string plain_refusal(const std::string& text) {
  std::string bell(1, dos::kBell);
  std::size_t comma = text.find(',');
  if (comma == std::string::npos) return bell + std::string(tncclock::kParameterMessage);
  std::string port_text = text.substr(0, std::min(comma, kPortTextMax));
  std::int16_t port = plain_low_word(plain_number(port_text));
  if (port != 1 && port != 2) return bell + std::string(tncclock::kPortMessage) + port_text;
  std::int16_t speed = plain_low_word(plain_number(std::string_view(text).substr(comma + 1)));
  if (std::find(kLineSpeeds.begin(), kLineSpeeds.end(), speed) == kLineSpeeds.end()) {
    return bell + std::string(tncclock::kSpeedMessage) + port_text;
  }
  return bell + std::string(tncclock::kPortMessage) + port_text;
}

std::string screen_bytes() {
  std::string bytes(4096, '\0');
  ssize_t got = ::pread(STDOUT_FILENO, bytes.data(), bytes.size(), 0);
  hold(got >= 0, "the screen file reads");
  bytes.resize(static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_directory();
  const std::string& scratch = fuzz::scratch_directory();
  // The COM ports name devices that do not exist: a run never reaches a real serial line.
  hold(::setenv("TNCCLOCK_COM1", (scratch + "/no-com1").c_str(), 1) == 0 &&
           ::setenv("TNCCLOCK_COM2", (scratch + "/no-com2").c_str(), 1) == 0,
       "the port table can be set");
  // Every run writes its line to the host's log: millions of them must not reach it.
  ::setlogmask(LOG_MASK(LOG_EMERG));
  // The screen goes to a file, where the harness reads back what the run wrote.
  int screen = ::open((scratch + "/screen").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  hold(screen >= 0 && ::dup2(screen, STDOUT_FILENO) == STDOUT_FILENO, "the screen file can be made");
  ::close(screen);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::as_bytes(data, size);
  hold(tncclock::convert_number(bytes) == plain_number(bytes), "the number is the one its rule reads");

  std::vector<std::string> words = dos::split_words(bytes);
  std::string text = tncclock::argument_text(words);
  std::string plain_text;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) > 32) plain_text += c;
  }
  plain_text.resize(std::min(plain_text.size(), kArgumentTextMax));
  hold(text == plain_text, "the argument text is the command line without blanks and control characters");

  hold(::ftruncate(STDOUT_FILENO, 0) == 0 && ::lseek(STDOUT_FILENO, 0, SEEK_SET) == 0, "the screen file empties");
  dos::Console console;
  dos::SystemLog log("tncclock", dos::LogFacility::user);
  hold(tncclock::set_tnc_clock(words, console, log) == 0, "the exit status is 0");
  hold(screen_bytes() == plain_refusal(text), "the screen shows the refusal the port and the speed call for");
  return 0;
}
