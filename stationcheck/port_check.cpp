#include "port_check.h"

#include <string>

#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/serial.h"
#include "tncclock/messages.h"

namespace stationcheck {
namespace {

void check_port(int port_number, Findings& findings) {
  const std::string number = std::to_string(port_number + 1);
  const std::string port = "COM" + number;
  const std::string device = dos::port_device(port_number);
  const std::string refused =
      "tncclock " + number + ",... answers \"" + std::string(tncclock::kPortMessage) + number + "\"";
  const std::string is = "stands for " + device;
  dos::FileStatus status;
  if (dos::file_status(device, status) != dos::kOk) {
    findings.warning(port, is + ", which does not exist: " + refused);
  } else if (status.kind != dos::FileKind::device) {
    findings.error(port, is + ", which is not a character device: " + refused);
  } else if (status.may_read == dos::Answer::no || status.may_write == dos::Answer::no) {
    findings.error(port, is + ", which this user may not both read and write: " + refused +
                             " (a serial port is usually open to the group dialout)");
  } else if (status.may_read == dos::Answer::cannot_tell || status.may_write == dos::Answer::cannot_tell) {
    findings.ok(port, is + ", a device; whether this user may open it cannot be told here without opening it, "
                           "which could change its modem lines");
  } else {
    findings.ok(port, is + ", a character device this user may read and write");
  }
}

}  // namespace

void check_ports(Findings& findings) {
  for (int port_number : {0, 1}) check_port(port_number, findings);
}

}  // namespace stationcheck
