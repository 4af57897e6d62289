/*
 * Releases the held handle through CloseHandle, then stores the new value.
 */
#include "handle.h"

#include <windows.h>

namespace dos {

void Handle::reset(std::intptr_t value) {
  if (is_open()) CloseHandle(reinterpret_cast<HANDLE>(value_));
  value_ = value;
}

}  // namespace dos
