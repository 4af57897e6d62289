#include "failure.h"

#include "dos/system_log.h"

namespace distserver {

bool failed(Failure& failure, std::string_view file, std::string_view operation, std::string reason) {
  if (!failure.operation.empty()) return false;
  failure.file = file;
  failure.operation = operation;
  failure.reason = reason.empty() ? dos::last_host_error_text() : std::move(reason);
  return false;
}

}  // namespace distserver
