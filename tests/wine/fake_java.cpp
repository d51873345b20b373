// Stand-in for jre\bin\java under Wine: reports what it was given on its
// standard output, then exits with the code the test chooses.
//
//   FAKE_JAVA_EXIT   exit code (decimal, unsigned 32-bit), default 0
//   FAKE_JAVA_TOUCH  when set, a file to create once the report is written
//   FAKE_JAVA_STDERR when set, also write a line to standard error
//   FAKE_JAVA_MODE   read (default): read standard input to its end
//                    noread: never touch standard input
//                    closein: close standard input at once, then sleep a little
//                    sleep: sleep FAKE_JAVA_SLEEP_MS first, then read
//                    crash: read, report, then write through a null pointer
//   FAKE_JAVA_NARROW names separated by ';': reports each one's value as the
//                    C runtime's narrow getenv gives it, in hex, as a Windows
//                    runtime reads its option variables
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::string variable(const wchar_t* name) {
  wchar_t value[256];
  const DWORD length = GetEnvironmentVariableW(name, value, 256);
  return length == 0 || length >= 256 ? std::string() : narrow(value);
}

void put(const std::string& line) {
  DWORD written = 0;
  const std::string text = line + "\n";
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

}  // namespace

int wmain() {
  const std::string mode = variable(L"FAKE_JAVA_MODE");
  if (mode == "sleep") Sleep(std::strtoul(variable(L"FAKE_JAVA_SLEEP_MS").c_str(), nullptr, 10));

  put("cmdline=" + narrow(GetCommandLineW()));
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  put("module=" + narrow(self));
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  char line[64];
  std::snprintf(line, sizeof line, "startup-flags=0x%lx", static_cast<unsigned long>(startup.dwFlags));
  put(line);
  std::snprintf(line, sizeof line, "show-window=%u", startup.wShowWindow);
  put(line);
  std::snprintf(line, sizeof line, "error-mode=0x%x", GetErrorMode());
  put(line);

  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (mode == "closein") {
    CloseHandle(input);
    Sleep(300);
  } else if (mode != "noread") {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    BOOL ok = FALSE;
    while ((ok = ReadFile(input, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
    put("stdin=" + hex(bytes));
    put(std::string("stdin-end=") + (ok || GetLastError() == ERROR_BROKEN_PIPE ? "eof" : "error"));
  }

  wchar_t* environment = GetEnvironmentStringsW();
  for (const wchar_t* entry = environment; *entry != L'\0'; entry += wcslen(entry) + 1) put("env=" + narrow(entry));
  FreeEnvironmentStringsW(environment);

  const std::string narrowNames = variable(L"FAKE_JAVA_NARROW");
  for (std::size_t start = 0; start < narrowNames.size();) {
    const std::size_t end = std::min(narrowNames.find(';', start), narrowNames.size());
    const std::string name = narrowNames.substr(start, end - start);
    if (const char* value = std::getenv(name.c_str())) put("narrow=" + name + "=" + hex(value));
    start = end + 1;
  }

  if (!variable(L"FAKE_JAVA_STDERR").empty()) {
    DWORD written = 0;
    const char note[] = "fake-java: standard error\n";
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), note, sizeof note - 1, &written, nullptr);
  }

  const std::string touch = variable(L"FAKE_JAVA_TOUCH");
  if (!touch.empty()) {
    HANDLE mark = CreateFileA(touch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(mark);
  }

  if (mode == "crash") *static_cast<volatile int*>(nullptr) = 1;
  ExitProcess(static_cast<UINT>(std::strtoul(variable(L"FAKE_JAVA_EXIT").c_str(), nullptr, 10)));
}
