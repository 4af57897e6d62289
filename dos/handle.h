// The host's handle of an open file or COM port, owned: closed, without reporting, when it
// goes out of scope or is replaced, so that a failed run leaves nothing open behind it.
#pragma once

#include <cstdint>
#include <utility>

namespace dos {

class Handle {
 public:
  Handle() = default;
  explicit Handle(std::intptr_t value) : value_(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : value_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~Handle() { reset(); }

  bool is_open() const { return value_ != kNone; }
  std::intptr_t get() const { return value_; }
  // Gives up ownership: the caller closes what it gets, and may report how that went.
  std::intptr_t release() { return std::exchange(value_, kNone); }
  // Closes what is held, if anything, and holds `value` instead.
  void reset(std::intptr_t value = kNone);

 private:
  // Neither host hands out -1 for an open file or device.
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t value_ = kNone;
};

}  // namespace dos
