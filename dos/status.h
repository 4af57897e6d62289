// A layer call's result: the DOS error number the programs act on, and, for a failure of the
// host, the call that failed and the host's own words for it, taken where it happened, for the
// operator's log line.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "error_codes.h"

namespace dos {

// The name of a host call ("fsync", "CreateFileW"): a literal, so that a status can hold it
// without a copy and none can be made from text that came from outside.
class HostCall {
 public:
  consteval HostCall(const char* name) : name_(name) {}
  std::string_view name() const { return name_; }

 private:
  const char* name_;
};

// Must be looked at: the build fails where a call's result is dropped.
class [[nodiscard]] Status {
 public:
  Status() = default;
  // A failure the layer finds itself (a file not open, a setting the port cannot take): the
  // host has no words for it.
  Status(ErrorCode code) : code_(code) {}
  // A failure of the host call `operation`, in the host's words.
  Status(int code, HostCall operation, std::string host_words)
      : code_(code), operation_(operation.name()), host_words_(std::move(host_words)) {}

  bool ok() const { return code_ == kOk; }
  // True when the call failed, as std::error_code is.
  explicit operator bool() const { return !ok(); }
  int code() const { return code_; }
  // The host call that failed: "open", "fsync", "CreateFileW"; empty where the host had no part.
  std::string_view operation() const { return operation_; }
  // "No such file or directory"; empty for success and for a failure the host had no part in.
  const std::string& host_words() const { return host_words_; }
  // For a result the caller has no use for: the comment beside it says why.
  void ignore() const {}
  friend bool operator==(const Status& status, int code) { return status.code_ == code; }

 private:
  int code_ = kOk;
  std::string_view operation_;
  std::string host_words_;
};

// A failure as the operator reads it, in a log line or a report: the host call and the host's
// words ("fsync: No space left on device"), or, for a failure the layer found itself, DOS's
// name for its number ("file not open"). Empty for success.
std::string failure_text(const Status& status);

}  // namespace dos
