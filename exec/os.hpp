// The Windows operations the logic needs, as one narrow interface in logic
// types. Each operation is one Win32 call, or a tight group of calls that must
// stay together; it decides nothing and reports the Windows error number of
// the call that failed. The real layer is os_windows.cpp; tests use a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

// A Windows handle value; 0 means none.
using Handle = std::uintptr_t;

// The outcome of one operation: a value, or the Windows error number.
template <class T>
struct [[nodiscard]] Sys {
  T value{};
  bool failed = false;
  std::uint32_t error = 0;

  bool ok() const { return !failed; }
  static Sys fail(std::uint32_t code) { return Sys{T{}, true, code}; }
};

struct Done {};

struct Pipe {
  Handle read = 0;
  Handle write = 0;
};

struct NtVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// Everything CreateProcessW is given; the layer adds nothing of its own.
struct ProcessRequest {
  std::u16string applicationName;
  std::u16string commandLine;
  std::u16string environment;  // the whole block, final NULs included
  bool inheritHandles = false;
  std::uint32_t creationFlags = 0;
  std::uint32_t startupFlags = 0;
  std::uint16_t showWindow = 0;
  Handle stdInput = 0;
  Handle stdOutput = 0;
  Handle stdError = 0;
  std::vector<Handle> inheritList;  // PROC_THREAD_ATTRIBUTE_HANDLE_LIST, when non-empty
};

struct Process {
  Handle process = 0;
  Handle thread = 0;
};

// Work to run on a thread of its own.
class ThreadBody {
 public:
  virtual void run() = 0;

 protected:
  ~ThreadBody() = default;
};

enum class WaitOutcome { signaled, other };
enum class StdStream { output, error };

inline constexpr std::uint32_t kCreateUnicodeEnvironment = 0x00000400;
inline constexpr std::uint32_t kExtendedStartupInfoPresent = 0x00080000;
inline constexpr std::uint32_t kStartfUseShowWindow = 0x00000001;
inline constexpr std::uint32_t kStartfUseStdHandles = 0x00000100;
inline constexpr std::uint16_t kSwHide = 0;
inline constexpr std::uint32_t kErrorBrokenPipe = 109;
inline constexpr std::uint32_t kErrorNoData = 232;

class Os {
 public:
  virtual ~Os() = default;

  // FormatMessageW from the system table, inserts ignored, 300 units at most;
  // nothing when the system has no text in that language.
  virtual std::optional<std::u16string> formatMessage(std::uint32_t code, std::uint32_t languageId) = 0;

  // GetFullPathNameW.
  virtual Sys<std::u16string> fullPathName(const std::u16string& name) = 0;

  // CreateFileW for reading, sharing read and write, existing files only, not
  // inheritable; a directory at the path is opened too (its reads then fail).
  virtual Sys<Handle> openForReading(const std::u16string& path) = 0;
  // ReadFile; 0 bytes means end of file.
  virtual Sys<std::size_t> read(Handle file, unsigned char* buffer, std::size_t size) = 0;

  // Whether the path, after following links, is a directory; fails when
  // nothing is there.
  virtual Sys<bool> isDirectory(const std::u16string& path) = 0;

  // GetEnvironmentVariableW; nothing when the variable is unset.
  virtual std::optional<std::u16string> environmentVariable(const std::u16string& name) = 0;
  // GetEnvironmentStringsW split into its entries, then FreeEnvironmentStringsW.
  virtual std::vector<std::u16string> environmentStrings() = 0;
  // RtlGetNtVersionNumbers.
  virtual NtVersion ntVersion() = 0;

  // CreatePipe with both ends inheritable and the default buffer size.
  virtual Sys<Pipe> createPipe() = 0;
  // DuplicateHandle within the current process, same access, inheritable.
  virtual Sys<Handle> duplicateInheritable(Handle handle) = 0;
  // The attribute list (room for two), CreateProcessW, then the list freed.
  virtual Sys<Process> createProcess(const ProcessRequest& request) = 0;
  // WaitForSingleObject with INFINITE.
  virtual Sys<WaitOutcome> waitForProcess(Handle process) = 0;
  // GetExitCodeProcess.
  virtual Sys<std::uint32_t> exitCode(Handle process) = 0;

  // CreateThread running body.run(); body must outlive the thread.
  virtual Sys<Handle> startThread(ThreadBody& body) = 0;
  // WaitForSingleObject with INFINITE on a thread this process started and
  // still holds the handle of; such a wait does not fail.
  virtual void joinThread(Handle thread) = 0;

  // WriteFile, synchronous; gives the number of bytes written.
  virtual Sys<std::size_t> write(Handle handle, const unsigned char* data, std::size_t size) = 0;
  // CloseHandle.
  virtual Sys<Done> close(Handle handle) = 0;

  // GetStdHandle; 0 when the process has none.
  virtual Handle standardHandle(StdStream stream) = 0;
  // Whether the handle is a console (GetConsoleMode succeeds).
  virtual bool isConsole(Handle handle) = 0;
  // WriteConsoleW of the whole text.
  virtual Sys<Done> writeConsole(Handle console, const std::u16string& text) = 0;
};

}  // namespace launcher
