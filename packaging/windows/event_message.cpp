// An event's message as Event Viewer shows it, for the installer's check: the message file
// registered for the event's source, loaded as data, and FormatMessage of the event's ID with
// the event's one insertion string. Prints the message in UTF-8; status 1, and why, if the
// source, its message file or the message is missing.
//   event_message SOURCE EVENT_ID TEXT
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

namespace {

constexpr wchar_t kSources[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";

struct KeyClose {
  void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyClose>;

struct ModuleFree {
  void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

struct BufferFree {
  void operator()(wchar_t* buffer) const { LocalFree(buffer); }
};
using Buffer = std::unique_ptr<wchar_t, BufferFree>;

struct ArgumentsFree {
  void operator()(wchar_t** arguments) const { LocalFree(arguments); }
};

std::string utf8(const std::wstring& wide) {
  int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

int fail(const std::wstring& what, DWORD error) {
  std::fprintf(stderr, "event_message: %s (Windows error %lu)\n", utf8(what).c_str(), error);
  return 1;
}

// The source's EventMessageFile, its environment variables expanded as the event log does;
// empty, with the error, if it is not registered.
std::wstring message_file(const std::wstring& source, DWORD& error) {
  HKEY opened = nullptr;
  error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, (kSources + source).c_str(), 0, KEY_QUERY_VALUE, &opened);
  if (error != ERROR_SUCCESS) return {};
  Key key(opened);
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value - sizeof value[0];
  error = RegQueryValueExW(key.get(), L"EventMessageFile", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  if (error != ERROR_SUCCESS) return {};
  wchar_t expanded[MAX_PATH] = {};
  if (ExpandEnvironmentStringsW(value, expanded, MAX_PATH) == 0) {
    error = GetLastError();
    return {};
  }
  return expanded;
}

}  // namespace

int main() {
  int count = 0;
  std::unique_ptr<wchar_t*, ArgumentsFree> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments || count != 4) {
    std::fprintf(stderr, "usage: event_message SOURCE EVENT_ID TEXT\n");
    return 2;
  }
  const std::wstring source = arguments.get()[1];
  const DWORD id = wcstoul(arguments.get()[2], nullptr, 0);
  const wchar_t* text = arguments.get()[3];

  DWORD error = 0;
  std::wstring file = message_file(source, error);
  if (file.empty()) return fail(L"no message file registered for the source " + source, error);
  Module module(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) return fail(L"cannot load " + file, GetLastError());

  const DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(text)};
  wchar_t* formatted = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY, module.get(), id,
      0, reinterpret_cast<wchar_t*>(&formatted), 0, reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(inserts)));
  Buffer message(formatted);
  if (length == 0) return fail(L"no message for the event ID in " + file, GetLastError());
  std::string shown = utf8(std::wstring(message.get(), length));
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  return 0;
}
