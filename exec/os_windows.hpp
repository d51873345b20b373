// The Windows layer: the logic's operations over Win32.
#pragma once

#include "os.hpp"

namespace launcher {

// Keeps no data members: each call works from its arguments and the process's own state, so one
// object can serve several threads. Handles from opening, duplicating, creating or starting belong
// to the caller, who gives them back through close(); those from standardHandle are merely
// borrowed.
class WindowsOs final : public Os {
 public:
  std::optional<std::u16string> formatMessage(std::uint32_t code, std::uint32_t languageId) override;
  Sys<std::u16string> fullPathName(const std::u16string& name) override;
  Sys<Handle> openForReading(const std::u16string& path) override;
  Sys<std::size_t> read(Handle file, unsigned char* buffer, std::size_t size) override;
  Sys<bool> isDirectory(const std::u16string& path) override;
  std::optional<std::u16string> environmentVariable(const std::u16string& name) override;
  std::vector<std::u16string> environmentStrings() override;
  NtVersion ntVersion() override;
  Sys<Pipe> createPipe() override;
  Sys<Handle> duplicateInheritable(Handle handle) override;
  Sys<Process> createProcess(const ProcessRequest& request) override;
  Sys<WaitOutcome> waitForProcess(Handle process) override;
  Sys<std::uint32_t> exitCode(Handle process) override;
  // Only the address of body is kept, so it may be destroyed only once joinThread has returned for
  // this handle.
  Sys<Handle> startThread(ThreadBody& body) override;
  void joinThread(Handle thread) override;
  Sys<std::size_t> write(Handle handle, const unsigned char* data, std::size_t size) override;
  Sys<Done> close(Handle handle) override;
  Handle standardHandle(StdStream stream) override;
  bool isConsole(Handle handle) override;
  Sys<Done> writeConsole(Handle console, const std::u16string& text) override;
};

}  // namespace launcher
