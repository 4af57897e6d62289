/*
 * Releases the held descriptor through close, then stores the new value.
 */
#include "handle.h"

#include <unistd.h>

namespace dos {

void Handle::reset(std::intptr_t value) {
  if (is_open()) ::close(static_cast<int>(value_));
  value_ = value;
}

}  // namespace dos
