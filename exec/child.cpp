#include "child.hpp"

#include <array>

#include "command_line.hpp"
#include "environment.hpp"
#include "option_variables.hpp"
#include "system_message.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

constexpr std::uint32_t kConsolePseudoHandleMask = 0x10000003;

std::optional<std::string> variable(Os& os, const char16_t* name) {
  const std::optional<std::u16string> value = os.environmentVariable(name);
  if (!value) return std::nullopt;
  return utf16ToUtf8(*value);
}

std::vector<std::string> childEnvironment(Os& os) {
  std::vector<std::string> entries;
  for (const std::u16string& entry : os.environmentStrings()) entries.push_back(utf16ToUtf8(entry));
  // What an option variable would start before the loader, no Java code can refuse.
  std::vector<std::string> kept;
  for (std::string& entry : mergeEnvironment(entries)) {
    if (!isUnsafeOptionVariable(entry)) kept.push_back(std::move(entry));
  }
  if (!hasSystemRoot(kept)) kept.push_back("SYSTEMROOT=" + variable(os, u"SYSTEMROOT").value_or(""));
  return kept;
}

// Windows 7 and earlier hand out console pseudo-handles that a handle list
// must not name.
bool isWindows7OrEarlier(NtVersion version) {
  return version.major < 6 || (version.major == 6 && version.minor <= 1);
}

// Inheritable copies of the standard handles, the handle list, the creation.
// The copies live on only in the child, if there is one, and the thread
// handle is never needed: both are closed before returning.
Sys<Handle> createChildProcess(Os& os, const ChildCommand& cmd, Handle stdInput) {
  const std::array<Handle, 3> standard = {stdInput, cmd.stdOutput, cmd.stdError};
  const bool oldSystem = isWindows7OrEarlier(os.ntVersion());
  std::array<UniqueHandle, 3> copies;
  for (std::size_t i = 0; i < standard.size(); ++i) {
    if (standard[i] == 0) continue;
    const Sys<Handle> copy = os.duplicateInheritable(standard[i]);
    if (!copy.ok()) return Sys<Handle>::fail(copy.error);
    copies[i] = UniqueHandle(os, copy.value);
  }

  ProcessRequest request;
  request.applicationName = utf8ToUtf16(cmd.resolvedPath);
  request.commandLine = utf8ToUtf16(composeCommandLine(cmd.args));
  request.environment = environmentBlock(childEnvironment(os));
  request.creationFlags = kCreateUnicodeEnvironment | kExtendedStartupInfoPresent;
  request.startupFlags = kStartfUseStdHandles | (cmd.hideWindow ? kStartfUseShowWindow : 0);
  request.showWindow = cmd.hideWindow ? kSwHide : 0;
  request.stdInput = copies[0].get();
  request.stdOutput = copies[1].get();
  request.stdError = copies[2].get();
  for (const UniqueHandle& copy : copies) {
    if (!copy) continue;
    if (oldSystem && (copy.get() & kConsolePseudoHandleMask) == 3) continue;
    request.inheritList.push_back(copy.get());
  }
  request.inheritHandles = !request.inheritList.empty();

  const Sys<Process> created = os.createProcess(request);
  if (!created.ok()) return Sys<Handle>::fail(created.error);
  UniqueHandle(os, created.value.thread).reset();
  return Sys<Handle>{created.value.process};
}

}  // namespace

void initChildCommand(ChildCommand& cmd, const std::string& executable, const std::vector<std::string>& arguments) {
  cmd.executable = executable;
  cmd.args.clear();
  cmd.args.push_back(executable);
  cmd.args.insert(cmd.args.end(), arguments.begin(), arguments.end());
  cmd.resolvedPath.clear();
}

std::string exitStatusText(std::uint32_t code) {
  if (code < 65536) return "exit status " + std::to_string(code);
  std::string hex;
  for (std::uint32_t rest = code; rest != 0; rest >>= 4) hex.insert(hex.begin(), "0123456789abcdef"[rest & 15]);
  return "exit status 0x" + hex;
}

Result<std::string> resolveExecutable(Os& os, const std::string& name) {
  const std::vector<std::string> extensions = extensionList(variable(os, u"PATHEXT"));
  const std::string failure = "exec: " + quoteName(name) + ": ";
  for (const std::string& candidate : executableCandidates(name, extensions)) {
    const Sys<bool> directory = os.isDirectory(utf8ToUtf16(candidate));
    if (directory.ok() && !directory.value) return candidate;
    // With no extensions the name itself was the only candidate, and the
    // cause is told precisely.
    if (extensions.empty()) {
      if (directory.ok()) return Error{failure + "permission denied", "child start: resolve"};
      return Error{failure + "CreateFile " + candidate + ": " + systemMessage(os, directory.error),
                   "child start: resolve"};
    }
  }
  return Error{failure + "file does not exist", "child start: resolve"};
}

Status startChild(Os& os, ChildCommand& cmd) {
  Result<std::string> resolved = resolveExecutable(os, cmd.executable);
  if (!resolved) return resolved.error();
  cmd.resolvedPath = resolved.value();

  const Sys<Pipe> pipe = os.createPipe();
  if (!pipe.ok()) return Error{"pipe: " + systemMessage(os, pipe.error), "child start: standard input pipe"};

  UniqueHandle readEnd(os, pipe.value.read);
  UniqueHandle writeEnd(os, pipe.value.write);

  const Sys<Handle> process = createChildProcess(os, cmd, readEnd.get());
  if (!process.ok()) {
    // "fork/exec", like "exec:", "pipe:", "WaitForSingleObject:" and
    // "exit status", is the launcher's reporting contract, byte for byte:
    // tools that read its report match these texts.
    return Error{"fork/exec " + cmd.resolvedPath + ": " + systemMessage(os, process.error),
                 "child start: create process"};
  }
  cmd.process = UniqueHandle(os, process.value);

  // The child holds its own read end; ours would keep end of input away.
  readEnd.reset();
  return cmd.copier.start(os, std::move(writeEnd), cmd.key);
}

Status waitChild(Os& os, ChildCommand& cmd) {
  std::optional<Error> waitFailure;
  const Sys<WaitOutcome> waited = os.waitForProcess(cmd.process.get());
  if (!waited.ok()) {
    waitFailure = Error{"WaitForSingleObject: " + systemMessage(os, waited.error), "child wait"};
  } else if (waited.value != WaitOutcome::signaled) {
    waitFailure = Error{"os: unexpected result from WaitForSingleObject", "child wait"};
  } else {
    const Sys<std::uint32_t> code = os.exitCode(cmd.process.get());
    if (!code.ok()) {
      waitFailure = Error{"GetExitCodeProcess: " + systemMessage(os, code.error), "child wait: exit code"};
    } else {
      cmd.exitCode = code.value;
      cmd.process.reset();
    }
  }

  const Status copied = cmd.copier.take();
  if (waitFailure) {
    // The process handle is closed only once the exit code has been read;
    // after a failed wait it is left to the end of the launcher, which
    // follows at once.
    (void)cmd.process.release();
    return *waitFailure;
  }
  if (cmd.exitCode != 0) return Error{exitStatusText(cmd.exitCode), "child wait: exit code"};
  return copied;
}

Status runChild(Os& os, ChildCommand& cmd) {
  const Status started = startChild(os, cmd);
  if (!started) return started;
  return waitChild(os, cmd);
}

}  // namespace launcher
