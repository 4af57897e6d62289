// A layer call's result: the DOS error number the programs act on, and the host's own words
// for the failure, taken where it happened, for the operator's log line.
#pragma once

#include <string>
#include <utility>

#include "error_codes.h"

namespace dos {

// Must be looked at: the build fails where a call's result is dropped.
class [[nodiscard]] Status {
 public:
  Status() = default;
  // A failure the layer finds itself (a file not open, a setting the port cannot take): the
  // host has no words for it.
  Status(ErrorCode code) : code_(code) {}
  Status(int code, std::string host_words) : code_(code), host_words_(std::move(host_words)) {}

  bool ok() const { return code_ == kOk; }
  // True when the call failed, as std::error_code is.
  explicit operator bool() const { return !ok(); }
  int code() const { return code_; }
  // "No such file or directory"; empty for success and for a failure the host had no part in.
  const std::string& host_words() const { return host_words_; }
  // For a result the caller has no use for: the comment beside it says why.
  void ignore() const {}
  friend bool operator==(const Status& status, int code) { return status.code_ == code; }

 private:
  int code_ = kOk;
  std::string host_words_;
};

}  // namespace dos
