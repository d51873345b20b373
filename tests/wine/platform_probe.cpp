// Asks the platform what the launcher's tests must compare with, since Wine
// words its messages its own way and does not do everything Windows does.
//   platform_probe message CODE     the system text for CODE, as the launcher forms it
//   platform_probe spawn PATH       the system text for the error CreateProcessW gives on PATH
//   platform_probe read PATH        the system text for the error of the first read of PATH (a directory)
//   platform_probe detached EXE OUT a console-less, detached start of EXE, its standard output and
//                                   error into the file OUT ("-": no standard handles at all);
//                                   prints the exit code
//   platform_probe errormode        whether a child inherits the error mode: "inherited" or "not inherited"
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string message(DWORD code) {
  wchar_t buffer[300];
  DWORD length = 0;
  for (DWORD language : {DWORD(0x0409), DWORD(0)}) {
    length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language,
                            buffer, 300, nullptr);
    if (length != 0) break;
  }
  if (length == 0) return "winapi error #" + std::to_string(code);
  while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
  const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"message") == 0) {
    std::printf("%s", message(std::wcstoul(argv[2], nullptr, 10)).c_str());
    return 0;
  }
  if (argc == 3 && std::wcscmp(argv[1], L"spawn") == 0) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    std::wstring line = argv[2];
    if (CreateProcessW(argv[2], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) {
      TerminateProcess(created.hProcess, 0);
      std::printf("started");
      return 1;
    }
    std::printf("%s", message(GetLastError()).c_str());
    return 0;
  }
  if (argc == 3 && std::wcscmp(argv[1], L"read") == 0) {
    HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::printf("open: %s", message(GetLastError()).c_str());
      return 1;
    }
    char buffer[16];
    DWORD got = 0;
    if (ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      std::printf("read succeeded");
      return 1;
    }
    std::printf("%s", message(GetLastError()).c_str());
    return 0;
  }
  if (argc == 4 && std::wcscmp(argv[1], L"detached") == 0) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE out = nullptr;
    if (std::wcscmp(argv[3], L"-") != 0) {
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      out = CreateFileW(argv[3], GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
      if (out == INVALID_HANDLE_VALUE) return 2;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdOutput = out;
      startup.hStdError = out;
    }
    std::wstring line = argv[2];
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(argv[2], line.data(), nullptr, nullptr, out != nullptr, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &created)) {
      return 2;
    }
    WaitForSingleObject(created.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(created.hProcess, &code);
    std::printf("%lu", static_cast<unsigned long>(code));
    return 0;
  }
  if (argc == 2 && std::wcscmp(argv[1], L"errormode") == 0) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"probe child";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) return 2;
    WaitForSingleObject(created.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(created.hProcess, &code);
    std::printf(code == (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX) ? "inherited"
                                                                                                  : "not inherited");
    return 0;
  }
  if (argc == 2 && std::wcscmp(argv[1], L"child") == 0) return static_cast<int>(GetErrorMode());
  return 2;
}
