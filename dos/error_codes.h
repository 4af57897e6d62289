// DOS error numbers: what a failed file, console or port call reports to the programs.
#pragma once

namespace dos {

// 0 means success everywhere in this layer; every other value is the number DOS gave.
enum ErrorCode : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidData = 13,
  kLockViolation = 33,
  kDiskWriteError = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kCriticalBase = 150,  // 150 + the critical-error code
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kWriteFault = 160,
  kGeneralFailure = 162,  // critical error 12: a host failure that DOS has no number of its own for
};

}  // namespace dos
