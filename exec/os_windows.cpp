// The Windows layer over Win32. Each operation reads GetLastError() right
// after the call that failed, before anything else can change it.
#include <windows.h>

#include <algorithm>

#include "os_windows.hpp"

namespace launcher {
namespace {

constexpr DWORD kMessageUnits = 300;

// Handle is an unsigned integer as wide as a pointer, so the casts here and in fromHandle lose no
// bits, and a null HANDLE becomes 0, the logic's "none". INVALID_HANDLE_VALUE does not become 0,
// so a call that can return it has to test for it before converting.
HANDLE asHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle fromHandle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }
// Works because wchar_t is a 16-bit unit on Windows. The pointer borrows the string's storage, so
// it is good only while text lives unchanged.
const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

// Callers use it directly in their return statement: the code is then read before the destructors
// of their locals run, which could make calls that overwrite it.
template <class T>
Sys<T> lastError() {
  return Sys<T>::fail(GetLastError());
}

// The attribute list's storage, and its deletion only once it was initialised.
class AttributeList {
 public:
  // Sizes the list, then builds it. The first call has no buffer and is expected to fail; it is
  // made only for the byte count it leaves in size, so its return value is ignored and a size of 0
  // is the sign of a real error.
  DWORD init(DWORD count) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, count, 0, &size);
    if (size == 0) return GetLastError();
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list_, count, 0, &size)) {
      const DWORD error = GetLastError();
      // The destructor deletes whatever list_ points at, so it must be null again when the storage
      // was never initialised.
      list_ = nullptr;
      return error;
    }
    return ERROR_SUCCESS;
  }
  ~AttributeList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// CreateThread takes a plain function, so the object travels as the void pointer. startThread
// passes the address of a ThreadBody, which is the exact type cast back to here.
DWORD WINAPI runBody(LPVOID body) {
  static_cast<ThreadBody*>(body)->run();
  return 0;
}

}  // namespace

// The returned length leaves out the final NUL, and a line break at the end of the system's text
// is kept. Ignoring inserts matters because no arguments are passed for markers such as %1.
std::optional<std::u16string> WindowsOs::formatMessage(std::uint32_t code, std::uint32_t languageId) {
  wchar_t buffer[kMessageUnits];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      languageId, buffer, kMessageUnits, nullptr);
  if (length == 0) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

Sys<std::u16string> WindowsOs::fullPathName(const std::u16string& name) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetFullPathNameW(wide(name), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) return lastError<std::u16string>();
    // On success the length excludes the NUL and is below the buffer size; when the buffer is too
    // small it is the size needed, NUL included. A 300-unit result thus gives 301 at first, the
    // buffer grows to 301, and the second call returns 300.
    if (length < buffer.size()) return {std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length)};
    buffer.resize(length);
  }
}

Sys<Handle> WindowsOs::openForReading(const std::u16string& path) {
  HANDLE file = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return {fromHandle(file)};
  // Saved because the attribute query and second open below can replace it. If the directory
  // attempt does not succeed, the caller gets the reason the ordinary open failed.
  const DWORD error = GetLastError();
  // A directory opens only with backup semantics; its first read then fails.
  const DWORD attributes = GetFileAttributesW(wide(path));
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    file = CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) return {fromHandle(file)};
  }
  return Sys<Handle>::fail(error);
}

Sys<std::size_t> WindowsOs::read(Handle file, unsigned char* buffer, std::size_t size) {
  DWORD got = 0;
  // ReadFile counts in 32 bits. Without the clamp a 64-bit size of 0x100000000 would be cut to 0,
  // and the resulting 0 bytes would look like end of file.
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  if (!ReadFile(asHandle(file), buffer, wanted, &got, nullptr)) return lastError<std::size_t>();
  return {got};
}

// Asks only for attribute access and shares everything, so a file in use elsewhere can usually
// still be examined. Backup semantics is what lets CreateFileW open a directory.
Sys<bool> WindowsOs::isDirectory(const std::u16string& path) {
  // Opening the file itself (not the link) follows symbolic links.
  HANDLE file = CreateFileW(wide(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError<bool>();
  BY_HANDLE_FILE_INFORMATION information{};
  const BOOL known = GetFileInformationByHandle(file, &information);
  // Read before CloseHandle, which may set an error of its own.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!known) return Sys<bool>::fail(error);
  return {(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

std::optional<std::u16string> WindowsOs::environmentVariable(const std::u16string& name) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // A variable set to an empty value also gives length 0, and the call need not reset the last
    // error then. Clearing it first keeps a stale "not found" from turning an empty value into an
    // unset one.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide(name), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    if (length < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length);
    buffer.resize(length);
  }
}

std::vector<std::u16string> WindowsOs::environmentStrings() {
  std::vector<std::u16string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  // The block is a run of NUL-terminated strings ended by an empty one: "A=1", NUL, "B=2", NUL,
  // NUL gives two entries. The + 1 steps over each entry's own NUL.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    entries.emplace_back(reinterpret_cast<const char16_t*>(entry));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

NtVersion WindowsOs::ntVersion() {
  using RtlGetNtVersionNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
  // GetModuleHandleW takes no reference on the module, so there is nothing to release.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = ntdll == nullptr ? nullptr
                                : reinterpret_cast<RtlGetNtVersionNumbers>(
                                      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")));
  // Without the query the system is taken as old: the pseudo-handle filter
  // never drops a real handle, whose low two bits are clear.
  if (query == nullptr) return {};
  DWORD major = 0, minor = 0, build = 0;
  query(&major, &minor, &build);
  return {major, minor};
}

Sys<Pipe> WindowsOs::createPipe() {
  // The final TRUE makes both ends inheritable; whether a child receives them is still up to the
  // inheritHandles and inheritList of its request.
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &attributes, 0)) return lastError<Pipe>();
  return {Pipe{fromHandle(read), fromHandle(write)}};
}

Sys<Handle> WindowsOs::duplicateInheritable(Handle handle) {
  HANDLE self = GetCurrentProcess();
  HANDLE copy = nullptr;
  if (!DuplicateHandle(self, asHandle(handle), self, &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return lastError<Handle>();
  }
  return {fromHandle(copy)};
}

// Builds the attribute list first, then the startup block and writable copies, and passes the
// request's flags on unchanged. The list counts only if creationFlags contains
// kExtendedStartupInfoPresent, and a non-empty inheritList also needs inheritHandles set and
// handles that are inheritable. On success the caller owns both returned handles.
Sys<Process> WindowsOs::createProcess(const ProcessRequest& request) {
  AttributeList attributes;
  if (const DWORD error = attributes.init(2); error != ERROR_SUCCESS) return Sys<Process>::fail(error);
  // The handle array must outlive CreateProcessW: the list only points at it.
  std::vector<HANDLE> inherited;
  for (Handle handle : request.inheritList) inherited.push_back(asHandle(handle));
  if (!inherited.empty() &&
      !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return lastError<Process>();
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(STARTUPINFOEXW);
  startup.StartupInfo.dwFlags = request.startupFlags;
  startup.StartupInfo.wShowWindow = request.showWindow;
  startup.StartupInfo.hStdInput = asHandle(request.stdInput);
  startup.StartupInfo.hStdOutput = asHandle(request.stdOutput);
  startup.StartupInfo.hStdError = asHandle(request.stdError);
  startup.lpAttributeList = attributes.get();

  // CreateProcessW may write into the command line, so it gets a private copy with its own NUL.
  // The environment copy gets none, as the request already carries its final NULs.
  std::vector<wchar_t> commandLine(request.commandLine.begin(), request.commandLine.end());
  commandLine.push_back(L'\0');
  std::vector<wchar_t> environment(request.environment.begin(), request.environment.end());

  PROCESS_INFORMATION created{};
  if (!CreateProcessW(wide(request.applicationName), commandLine.data(), nullptr, nullptr, request.inheritHandles,
                      request.creationFlags, environment.data(), nullptr, &startup.StartupInfo, &created)) {
    return lastError<Process>();
  }
  return {Process{fromHandle(created.hProcess), fromHandle(created.hThread)}};
}

Sys<WaitOutcome> WindowsOs::waitForProcess(Handle process) {
  const DWORD result = WaitForSingleObject(asHandle(process), INFINITE);
  if (result == WAIT_FAILED) return lastError<WaitOutcome>();
  return {result == WAIT_OBJECT_0 ? WaitOutcome::signaled : WaitOutcome::other};
}

// A process still running reports 259 (STILL_ACTIVE) here, so the value is its real exit code only
// after waitForProcess has given signaled.
Sys<std::uint32_t> WindowsOs::exitCode(Handle process) {
  DWORD code = 0;
  if (!GetExitCodeProcess(asHandle(process), &code)) return lastError<std::uint32_t>();
  return {code};
}

Sys<Handle> WindowsOs::startThread(ThreadBody& body) {
  HANDLE thread = CreateThread(nullptr, 0, runBody, &body, 0, nullptr);
  if (thread == nullptr) return lastError<Handle>();
  return {fromHandle(thread)};
}

void WindowsOs::joinThread(Handle thread) { WaitForSingleObject(asHandle(thread), INFINITE); }

// May write less than asked, both through the 32-bit clamp and because WriteFile can report a
// short count, so callers loop on the returned value.
Sys<std::size_t> WindowsOs::write(Handle handle, const unsigned char* data, std::size_t size) {
  DWORD written = 0;
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  if (!WriteFile(asHandle(handle), data, wanted, &written, nullptr)) return lastError<std::size_t>();
  return {written};
}

Sys<Done> WindowsOs::close(Handle handle) {
  if (!CloseHandle(asHandle(handle))) return lastError<Done>();
  return {};
}

Handle WindowsOs::standardHandle(StdStream stream) {
  HANDLE handle = GetStdHandle(stream == StdStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  // Folds both answers that mean no usable stream, null and INVALID_HANDLE_VALUE, into 0.
  return handle == INVALID_HANDLE_VALUE ? 0 : fromHandle(handle);
}

bool WindowsOs::isConsole(Handle handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for files and pipes, which makes its success the test; the mode itself is
  // not used.
  return GetConsoleMode(asHandle(handle), &mode) != 0;
}

Sys<Done> WindowsOs::writeConsole(Handle console, const std::u16string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    DWORD step = 0;
    // Long text goes out in pieces of at most 0x4000 (16384) units: 20000 units take one step of
    // 16384 and one of 3616 if each is fully written.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 0x4000));
    if (!WriteConsoleW(asHandle(console), wide(text) + written, wanted, &step, nullptr)) return lastError<Done>();
    // A step that writes nothing would otherwise repeat forever.
    if (step == 0) break;
    written += step;
  }
  return {};
}

}  // namespace launcher
