/*
 * Turns a status into the operator's text. The host's words come first where there are any, and
 * the DOS name for the number stands in where there are none.
 */
#include "status.h"

namespace dos {
namespace {

// DOS's and the Pascal run time's names for the numbers the layer gives without the host's words.
std::string dos_words(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kInvalidHandle: return "invalid file handle";
    case kInvalidData: return "invalid data";
    case kLockViolation: return "lock violation";
    case kDiskWriteError: return "disk write error";
    case kFileNotAssigned: return "file not assigned";
    case kFileNotOpen: return "file not open";
    case kFileNotOpenForInput: return "file not open for input";
    case kFileNotOpenForOutput: return "file not open for output";
    case kWriteProtected: return "disk is write-protected";
    case kDriveNotReady: return "drive not ready";
    case kWriteFault: return "device write fault";
    case kGeneralFailure: return "general failure";
    // A number without a name still gives a reason the operator can look up: 157 becomes "DOS
    // error 157".
    default: return "DOS error " + std::to_string(code);
  }
}

}  // namespace

std::string failure_text(const Status& status) {
  // Success has to leave here, because dos_words gives some text for every number, success
  // included.
  if (status.ok()) return {};
  if (status.host_words().empty()) return dos_words(status.code());
  // Host words without a call name stand alone; joined as below they would begin with ": ".
  if (status.operation().empty()) return status.host_words();
  return std::string(status.operation()) + ": " + status.host_words();
}

}  // namespace dos
