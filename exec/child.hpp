// The one child command of a run: resolution of the executable, its
// environment and command line, the process creation, and the wait.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "key_copier.hpp"
#include "os.hpp"
#include "result.hpp"
#include "unique_handle.hpp"

namespace launcher {

struct ChildCommand {
  std::string executable;          // as the caller passed it
  std::vector<std::string> args;   // entry 0 is the executable, as passed
  std::string resolvedPath;        // set by the start: the candidate found
  bool hideWindow = false;
  std::span<char> key;             // the standard input: the key block; the caller's, cleared by the copier
  Handle stdOutput = 0;            // the launcher's own; never closed here
  Handle stdError = 0;
  UniqueHandle process;            // closed once the exit code is read
  std::uint32_t exitCode = 0;
  KeyCopier copier;                // last, so its thread has ended before the rest goes
};

// Creating the command cannot fail: the name holds a path separator, so
// nothing is looked up yet.
void initChildCommand(ChildCommand& cmd, const std::string& executable, const std::vector<std::string>& arguments);

// "exit status " and the code: decimal below 65536, else 0x and hex digits.
std::string exitStatusText(std::uint32_t code);

// The first candidate that exists and is not a directory.
[[nodiscard]] Result<std::string> resolveExecutable(Os& os, const std::string& name);

[[nodiscard]] Status startChild(Os& os, ChildCommand& cmd);
[[nodiscard]] Status waitChild(Os& os, ChildCommand& cmd);
// Start, then wait; the wait only after a successful start.
[[nodiscard]] Status runChild(Os& os, ChildCommand& cmd);

}  // namespace launcher
