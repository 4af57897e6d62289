// What a harness holds true of a parser: a broken property stops the fuzzer on the input at
// hand, which it then keeps as a crash file.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void hold(bool kept, const char* property) {
  if (kept) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace fuzz
