#include "serial.h"

#include "error_codes.h"
#include "host_win32.h"
#include "serial_win32.h"

namespace dos {
namespace {

constexpr DWORD kReceiveTimeoutMs = 1000;  // the BIOS gave up on a receive after about a second
constexpr DWORD kSendTimeoutMs = 1000;
constexpr DWORD kGoneLinePauseMs = 1000;
// Some drivers (Wine's, on a pseudo-terminal) end the wait for a received character at once,
// with no event: a short pause then keeps the caller's wait from spinning.
constexpr DWORD kNoEventPauseMs = 50;

constexpr unsigned kRates[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};

bool bios_rate(unsigned speed) {
  for (unsigned rate : kRates) {
    if (rate == speed) return true;
  }
  return false;
}

HANDLE handle_of(const Handle& handle) { return reinterpret_cast<HANDLE>(handle.get()); }

Status last_error(HostCall operation) { return error_from_win32(GetLastError(), operation); }

bool is_bare_com_port(const std::string& name) {
  if (name.size() < 4 || (name[0] | 0x20) != 'c' || (name[1] | 0x20) != 'o' || (name[2] | 0x20) != 'm') return false;
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The line as the driver reports it holds everything that was asked for, but perhaps the
// word length and the parity.
bool same_but_frame(const DCB& asked, const DCB& held) {
  return held.BaudRate == asked.BaudRate && held.StopBits == asked.StopBits && held.fBinary == asked.fBinary &&
         held.fOutxCtsFlow == asked.fOutxCtsFlow && held.fOutxDsrFlow == asked.fOutxDsrFlow &&
         held.fDsrSensitivity == asked.fDsrSensitivity && held.fOutX == asked.fOutX && held.fInX == asked.fInX;
}

// A port mapped to a pseudo-terminal (Wine's, a virtual COM port's driver) keeps no word
// length or parity, and the driver reports the setting as failed when nothing else changed,
// as on a second run at the same speed: a line that took all the rest, as read back, opened.
bool set_state(HANDLE port, DCB& asked) {
  if (SetCommState(port, &asked)) return true;
  DWORD set_error = GetLastError();
  DCB held{};
  held.DCBlength = sizeof held;
  if (GetCommState(port, &held) && same_but_frame(asked, held)) return true;
  SetLastError(set_error);
  return false;
}

// Wine hands a COM port's settings to the host's device and reads them back from it, so
// that a port mapped to a pseudo-terminal shows 8 bits without parity whatever was set.
bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// What the driver holds, read back: one that cannot do a setting may keep another.
bool read_back(HANDLE port, HeldLine& held) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return false;
  held.settings.speed = dcb.BaudRate;
  held.settings.parity = dcb.Parity == EVENPARITY ? Parity::even : dcb.Parity == ODDPARITY ? Parity::odd : Parity::none;
  held.settings.stop_bits = dcb.StopBits == TWOSTOPBITS ? 2 : 1;
  held.settings.data_bits = dcb.ByteSize;
  held.frame_known = !under_wine();
  return true;
}

Status set_line(HANDLE port, const LineSettings& settings, HeldLine& held) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(port, &dcb)) return last_error("GetCommState");
  if (!line_dcb(settings, dcb)) return kInvalidData;
  // A receive waits about a second for a character and returns at once with one that waits.
  COMMTIMEOUTS timeouts{MAXDWORD, MAXDWORD, kReceiveTimeoutMs, 0, kSendTimeoutMs};
  if (!set_state(port, dcb)) return last_error("SetCommState");
  if (!read_back(port, held)) return last_error("GetCommState");
  if (!SetCommTimeouts(port, &timeouts)) return last_error("SetCommTimeouts");
  if (!SetCommMask(port, EV_RXCHAR)) return last_error("SetCommMask");
  if (!PurgeComm(port, PURGE_RXCLEAR)) return last_error("PurgeComm");
  if (!holds(held, settings)) return Status(kInvalidData, "SetCommState", kept_words(held, settings));
  return kOk;
}

}  // namespace

bool line_dcb(const LineSettings& settings, DCB& dcb) {
  if (!bios_rate(settings.speed) || settings.data_bits < 5 || settings.data_bits > 8) return false;
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = settings.speed;
  dcb.ByteSize = static_cast<BYTE>(settings.data_bits);
  dcb.Parity = settings.parity == Parity::even ? EVENPARITY : settings.parity == Parity::odd ? ODDPARITY : NOPARITY;
  dcb.fParity = settings.parity != Parity::none;
  dcb.StopBits = settings.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  return true;
}

std::string windows_device(const std::string& name) {
  return is_bare_com_port(name) ? "\\\\.\\" + name : name;
}

std::string port_device(int port_number) {
  if (port_number != 0 && port_number != 1) return {};
  std::string named = port_table_entry(port_number);
  return windows_device(named.empty() ? "COM" + std::to_string(port_number + 1) : named);
}

Status SerialPort::open(int port_number, const LineSettings& settings, HeldLine& held) {
  if (is_open()) return kAccessDenied;
  std::string device = port_device(port_number);
  if (device.empty()) return kFileNotFound;
  HANDLE port = CreateFileW(wide_from_cp437(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (port == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  if (Status error = set_line(port, settings, held)) {
    CloseHandle(port);
    return error;
  }
  handle_.reset(reinterpret_cast<std::intptr_t>(port));
  return kOk;
}

Status SerialPort::send(char c) {
  if (!is_open()) return kFileNotOpen;
  DWORD written = 0;
  if (!WriteFile(handle_of(handle_), &c, 1, &written, nullptr)) return last_error("WriteFile");
  return written == 1 ? kOk : kGeneralFailure;
}

bool SerialPort::receive(char& c) {
  if (!is_open()) return false;
  DWORD got = 0;
  return ReadFile(handle_of(handle_), &c, 1, &got, nullptr) && got == 1;
}

bool SerialPort::waiting() {
  DWORD errors = 0;
  COMSTAT status{};
  return is_open() && ClearCommError(handle_of(handle_), &errors, &status) && status.cbInQue > 0;
}

void SerialPort::wait_for_character() {
  if (!is_open()) {
    Sleep(kGoneLinePauseMs);
    return;
  }
  if (waiting()) return;
  DWORD events = 0;
  if (!WaitCommEvent(handle_of(handle_), &events, nullptr)) {
    Sleep(kGoneLinePauseMs);  // the line has gone: pause instead of spinning
  } else if (!waiting()) {
    Sleep(kNoEventPauseMs);
  }
}

}  // namespace dos
