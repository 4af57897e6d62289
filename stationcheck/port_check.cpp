/*
 * Turns the verdict on each of the two serial devices into one finding. check_ports gives
 * check_port the numbers 0 and 1; check_port has judge decide on the device, handles a missing one
 * first, and then words the answer.
 */
#include "port_check.h"

#include <string>

#include "dos/error_codes.h"
#include "dos/file_status.h"
#include "dos/serial.h"
#include "need_check.h"
#include "tncclock/messages.h"
#include "tncclock/needs.h"

namespace stationcheck {
namespace {

void check_port(int port_number, Findings& findings) {
  // Ports count from 0 inside and from 1 for the operator: 0 is COM1.
  const std::string number = std::to_string(port_number + 1);
  const std::string port = "COM" + number;
  const std::string device = dos::port_device(port_number);
  const std::string refused =
      "tncclock " + number + ",... answers \"" + std::string(tncclock::kPortMessage) + number + "\"";
  const std::string is = "stands for " + device;
  const Verdict verdict = judge(tncclock::kPortStep, device, "tncclock");
  if (!verdict.exists || !dos::file_status(device).ok()) {
    // A station that sets the clock on the other port never uses this one.
    findings.warning(port, is + ", which does not exist: " + refused);
    return;
  }
  std::string why = verdict.why;
  // The hint about the group fits only a real device that is refused, not a regular file in its
  // place.
  if (verdict.met == dos::Answer::no && verdict.kind == dos::FileKind::device) why += " (a serial port is usually open to the group dialout)";
  if (verdict.met == dos::Answer::no) {
    findings.error(port, is + ", " + why + ": " + refused);
  } else if (verdict.met == dos::Answer::cannot_tell) {
    findings.ok(port, is + ", a device; " + why);
  } else {
    findings.ok(port, is + ", a character device this user may read and write");
  }
}

}  // namespace

void check_ports(Findings& findings) {
  for (int port_number : {0, 1}) check_port(port_number, findings);
}

}  // namespace stationcheck
