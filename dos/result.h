// A layer call's value with its status: the value where the call succeeded, the status that
// says why not where it failed, as LLVM's Expected is. Checked where it is made, as a Status is.
#pragma once

#include <optional>
#include <utility>

#include "status.h"

namespace dos {

// No conversion to bool: a Status is true when it failed, an Expected when it holds a value;
// ok() says which without the doubt.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  // A failure; a Status of success without a value is a fault of the caller, taken as one.
  Result(Status failure) : status_(failure.ok() ? Status(kGeneralFailure) : std::move(failure)) {}
  // A failure the layer finds itself: never taken for a value of a number type.
  Result(ErrorCode code) : Result(Status(code)) {}

  bool ok() const { return value_.has_value(); }
  // As a Status compares: kOk where the call succeeded.
  friend bool operator==(const Result& result, int code) { return result.status_ == code; }
  // kOk where the call succeeded.
  const Status& status() const { return status_; }
  // The value; asked of a failure it throws, which ends a program with the run-time error report.
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace dos
