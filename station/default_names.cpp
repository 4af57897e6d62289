#include "default_names.h"

#include <array>
#include <cstddef>

#include "passtools/common/bounded_text.h"

namespace station {
namespace {

// Done by the compiler: only the scrambled text goes into the program.
template <std::size_t N>
consteval std::array<char, N - 1> scrambled(const char (&plain)[N]) {
  std::array<char, N - 1> stored{};
  for (std::size_t i = 0; i + 1 < N; ++i) stored[i] = static_cast<char>(plain[i] - 1);
  return stored;
}

constexpr auto kSourceStored = scrambled("MOTPAS.TXT");
constexpr auto kDestinationStored = scrambled("MOTDEPASSEDUJOUR.TXT");
static_assert(kSourceStored.size() == 10 && kDestinationStored.size() == 20);

std::string_view text_of(const auto& stored) { return {stored.data(), stored.size()}; }

}  // namespace

std::string unscrambled(std::string_view stored) {
  std::string name = passtools::cut(stored, passtools::kFileNameMax);
  for (char& c : name) c = static_cast<char>(c + 1);
  return name;
}

std::string default_source_name() { return unscrambled(text_of(kSourceStored)); }
std::string default_destination_name() { return unscrambled(text_of(kDestinationStored)); }

}  // namespace station
