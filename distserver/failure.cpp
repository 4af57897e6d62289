/*
 * Fills a failure record once, a non-empty operation marking it as taken.
 */
#include "failure.h"

namespace distserver {

bool failed(Failure& failure, std::string_view file, std::string_view operation, std::string reason) {
  if (!failure.operation.empty()) return false;
  failure.file = file;
  // Only a view is kept, so the text must outlive the record.
  failure.operation = operation;
  failure.reason = std::move(reason);
  return false;
}

bool failed(Failure& failure, std::string_view file, std::string_view operation, const dos::Status& status) {
  return failed(failure, file, operation, dos::failure_text(status));
}

}  // namespace distserver
