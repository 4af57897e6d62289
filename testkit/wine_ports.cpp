#include "wine_ports.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>

#include "dos/serial.h"

namespace testkit {
namespace {

// The Windows ports that the test command maps, once for its Windows stage, to links in
// TESTKIT_WINE_PORTS.
constexpr const char* kWinePorts[] = {"COM1", "COM2", "COM12"};

std::string com_port(std::size_t port_number) { return "COM" + std::to_string(port_number + 1); }

}  // namespace

// A run given a port table of host devices has COM1 and COM2 point at them and its table
// names COM1 and COM2; a run given `wine_ports` has those point at their devices and keeps its
// table as it stands. The links are shared, so the tests that map a port run one at a time.
RunOptions with_wine_ports(const RunOptions& options) {
  const char* links_variable = std::getenv("TESTKIT_WINE_PORTS");
  const std::string links = links_variable ? links_variable : "";
  if (links.empty() || !windows_programs()) return options;
  RunOptions mapped = options;
  std::vector<std::pair<std::string, std::string>> ports = options.wine_ports;
  if (ports.empty()) {
    for (auto& [key, value] : mapped.env) {
      for (std::size_t n = 0; n < std::size(dos::kPortTableVariables); ++n) {
        if (key != dos::kPortTableVariables[n]) continue;
        ports.emplace_back(com_port(n), value);
        value = com_port(n);
      }
    }
  }
  if (ports.empty()) return mapped;
  std::filesystem::path base = options.cwd.empty() ? std::filesystem::current_path() : std::filesystem::path(options.cwd);
  for (const char* port : kWinePorts) {
    std::filesystem::path target = links + "/no-device";
    for (auto& [name, device] : ports) {
      if (name == port) target = (base / device).lexically_normal();
    }
    std::filesystem::path link = links + "/" + port, fresh = links + "/" + port + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(target, fresh);
    std::filesystem::rename(fresh, link);
  }
  return mapped;
}

}  // namespace testkit
