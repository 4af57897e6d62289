/*
 * Runs a command under strace and turns the trace it leaves into a list of calls. run_traced
 * starts the command, reads the trace file once the run has ended and hands it line by line to
 * parse_system_call, which strips the process id, finds the bracket that ends the arguments,
 * splits them and reads the result. Arguments stay as printed; traced_bytes, traced_number and
 * traced_descriptor decode one on request. The parsing relies on strings and paths being printed
 * as hex escapes, so that no comma, quote or bracket of the program's data can appear in a line.
 */
#include "system_call_trace.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "temp_dir.h"

namespace testkit {
namespace {

// Long enough for every write of the tests' runs: a string strace cuts is refused.
constexpr const char* kStringLimit = "1048576";

// Takes lower-case digits only; -1 for any other character makes unescape refuse the text and
// readable leave it as it stands.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "\x41\x42" to "AB"; nothing for any other text.
std::optional<std::string> unescape(std::string_view escaped) {
  std::string bytes;
  for (std::size_t i = 0; i < escaped.size(); i += 4) {
    // A byte takes exactly four characters, so fewer than four left is a broken escape. Empty text
    // never gets here and gives an empty string, which is not the same as nothing.
    if (escaped.size() - i < 4 || escaped[i] != '\\' || escaped[i + 1] != 'x') return std::nullopt;
    int high = hex_digit(escaped[i + 2]), low = hex_digit(escaped[i + 3]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Where the bracket that opens at `start` closes, strings and nested brackets skipped.
std::size_t closing(std::string_view text, std::size_t start) {
  int depth = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      i = text.find('"', i + 1);  // -xx leaves no quote inside a string
      if (i == std::string_view::npos) return i;
    } else if (c == '(' || c == '[' || c == '{' || c == '<') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}' || c == '>') {
      // All kinds of bracket share one depth, so a closer is not matched with its opener. In
      // {3<\x2f>, [1]} the depth goes 1, 2, 1, 2, 1 and reaches 0 at the last brace.
      if (--depth == 0) return i;
    }
  }
  return std::string_view::npos;
}

// Splits at the commas outside strings and brackets: 3<\x2f>, [1, 2], 5 gives three arguments, the
// second being [1, 2]. Blank pieces are dropped, so an empty list gives no arguments. An unclosed
// string or bracket ends the split without the argument it stands in.
std::vector<std::string> split_arguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  // The index runs one past the last character, so that the last argument, which no comma follows,
  // is stored too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '"') {
      i = text.find('"', i + 1);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (i < text.size() && std::string_view("([{<").find(text[i]) != std::string_view::npos) {
      i = closing(text, i);
      if (i == std::string_view::npos) break;
      continue;
    }
    if (i == text.size() || text[i] == ',') {
      std::string_view argument = text.substr(start, i - start);
      while (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
      if (!argument.empty()) arguments.emplace_back(argument);
      start = i + 1;
    }
  }
  return arguments;
}

// Each line starts with the process id (-f with -o).
std::string_view without_process_id(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
  while (at < line.size() && line[at] == ' ') ++at;
  return line.substr(at);
}

// " = 3<\x2f...> ..." after the arguments: the result, and the path of a descriptor returned.
bool read_result(std::string_view text, SystemCall& call, std::string& error) {
  std::size_t equals = text.find("= ");
  if (equals == std::string_view::npos) {
    error = "no result";
    return false;
  }
  text.remove_prefix(equals + 2);
  // A failed call has its error name after a space, so -1 ENOENT leaves -1. A returned descriptor
  // keeps its whole path, since a space in it is printed in hex.
  std::string_view value = text.substr(0, text.find(' '));
  auto number = traced_number(value);
  if (!number) {
    error = "a result that is no number";
    return false;
  }
  call.result = *number;
  if (auto descriptor = traced_descriptor(value)) call.result_path = descriptor->path;
  return true;
}

}  // namespace

std::optional<std::string> traced_bytes(std::string_view argument) {
  // A string that strace cut short ends in "..." after its closing quote.
  if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') return std::nullopt;
  return unescape(argument.substr(1, argument.size() - 2));
}

std::optional<long long> traced_number(std::string_view argument) {
  std::string text(argument.substr(0, argument.find('<')));
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // Base 0 lets the prefix choose: 0x1f is 31 and 0644 is 420. Text left after the digits, as in
  // 12ab, refuses the whole argument.
  long long value = std::strtoll(text.c_str(), &end, 0);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<TracedDescriptor> traced_descriptor(std::string_view argument) {
  auto open = argument.find('<');
  if (open == std::string_view::npos || argument.back() != '>') return std::nullopt;
  auto number = traced_number(argument);
  // For 3<\x2f\x61> open is 1 and the size 11, so the 8 characters between the angle brackets are
  // taken and give /a.
  auto path = unescape(argument.substr(open + 1, argument.size() - open - 2));
  if (!number || !path) return std::nullopt;
  return TracedDescriptor{*number, *path};
}

// Has three outcomes: a call; nothing with error empty, for a line to pass over; nothing with
// error set, for a line that could not be read. A caller must look at error to tell the last two
// apart.
std::optional<SystemCall> parse_system_call(std::string_view line, std::string& error) {
  error.clear();
  std::string_view rest = without_process_id(line);
  if (rest.empty() || rest.starts_with("+++") || rest.starts_with("---")) return std::nullopt;
  if (rest.find("<unfinished ...>") != std::string_view::npos || rest.starts_with("<...")) {
    error = "a call interrupted by another process's: the model follows one at a time";
    return std::nullopt;
  }
  SystemCall call;
  call.line = std::string(line);
  std::size_t open = rest.find('(');
  std::size_t close = open == std::string_view::npos ? open : closing(rest, open);
  if (close == std::string_view::npos) {
    error = open == std::string_view::npos ? "no call" : "no end to the arguments";
    return std::nullopt;
  }
  call.name = std::string(rest.substr(0, open));
  if (call.name == "execve") return std::nullopt;  // its environment is no part of the model
  call.arguments = split_arguments(rest.substr(open + 1, close - open - 1));
  if (!read_result(rest.substr(close + 1), call, error)) return std::nullopt;
  return call;
}

std::string readable(std::string_view line) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line.substr(i, 2) == "\\x" && i + 4 <= line.size()) {
      int high = hex_digit(line[i + 2]), low = hex_digit(line[i + 3]);
      if (high >= 0 && low >= 0) {
        char c = static_cast<char>(high * 16 + low);
        // A line break becomes a visible escape, which keeps the message on one line. A backslash
        // byte stays \x5c, so it cannot be mistaken for the start of an escape.
        if (c == '\r') text += "\\r";
        else if (c == '\n') text += "\\n";
        else if (std::isprint(static_cast<unsigned char>(c)) && c != '\\') text += c;
        else text += line.substr(i, 4);
        i += 3;
        continue;
      }
    }
    text += line[i];
  }
  return text;
}

RunOptions traceable(RunOptions options) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A later sanitizer option overrides an earlier one, so this setting goes last.
  options.env.emplace_back("ASAN_OPTIONS", asan && *asan ? std::string(asan) + ":detect_leaks=0" : "detect_leaks=0");
  return options;
}

TracedRun run_traced(const std::vector<std::string>& command, std::string_view calls, const RunOptions& options) {
  TempDir trace_dir;
  const std::string trace_file = trace_dir / "trace";
  // The parser depends on these options: -f puts the process id first, -y adds a descriptor's
  // path, -X raw prints flags as numbers and -xx puts strings in hex. The -- keeps strace from
  // reading the command's options as its own.
  std::vector<std::string> traced = {"strace", "-f", "-qq", "-y", "-X", "raw", "-xx", "-s", kStringLimit,
                                     "-e", "trace=" + std::string(calls), "-o", trace_file, "--"};
  traced.insert(traced.end(), command.begin(), command.end());
  TracedRun run;
  run.result = run_command(traced, traceable(options));
  std::istringstream lines(read_file(trace_file));
  if (lines.str().empty()) run.error = "no trace written: " + run.result.err;
  std::string line;
  // Stops at the first unreadable line, so with error set, calls holds only what came before it.
  while (run.error.empty() && std::getline(lines, line)) {
    std::string error;
    auto call = parse_system_call(line, error);
    if (!error.empty()) run.error = error + ": " + readable(line);
    if (call) run.calls.push_back(std::move(*call));
  }
  return run;
}

}  // namespace testkit
