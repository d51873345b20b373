// An in-memory stand-in for the Windows layer: files, environment, one child
// process and its pipe. It records every call, counts open handles, and fails
// any chosen call with a chosen error number. Its own bookkeeping is exempt
// from the test allocator's failures and watches (test_allocator.hpp).
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "os.hpp"

namespace launcher::testing {

enum class Op {
  fullPathName,
  openForReading,
  read,
  isDirectory,
  createPipe,
  duplicateInheritable,
  createProcess,
  startThread,
  waitForProcess,
  exitCode,
  write,
  close,
};
const char* opName(Op op);

struct FakeFile {
  std::string bytes;
  bool directory = false;
};

class FakeOs final : public Os {
 public:
  FakeOs() = default;
  FakeOs(const FakeOs&) = delete;
  FakeOs& operator=(const FakeOs&) = delete;
  // Joins any thread the launcher left running.
  ~FakeOs() override;

  // The launcher's own standard handles; not counted as opened.
  static constexpr Handle kStdOutput = 0x1001;
  static constexpr Handle kStdError = 0x1002;

  // --- set-up -------------------------------------------------------------
  std::string workingDirectory = "C:\\app";
  std::map<std::u16string, FakeFile> files;  // by the name the launcher passes
  std::vector<std::u16string> environment = {u"PATH=C:\\Windows", u"SystemRoot=C:\\Windows"};
  std::map<std::u16string, std::u16string> variables;
  NtVersion version{10, 0};
  bool englishMessages = true;
  bool anyMessages = true;
  WaitOutcome waitOutcome = WaitOutcome::signaled;
  std::uint32_t childExitCode = 0;
  std::size_t maxWriteChunk = 0;  // 0: every write takes all it is given
  std::size_t readChunk = 0;      // 0: every read fills the buffer
  Handle stdOutput = kStdOutput;
  Handle stdError = kStdError;
  bool stdErrorIsConsole = false;
  std::vector<Handle> duplicateValues;  // handed out in order before fresh ones
  std::uint32_t pipeWriteCloseError = 0;  // closing the pipe's write end fails with this
  // Writes to the pipe succeed, taking no byte; after 100 of them they fail
  // with error 1, so that a writer that keeps asking still ends.
  bool pipeAcceptsNothing = false;
  bool threadStartThrows = false;         // starting a thread throws std::bad_alloc
  // The child reads its input to the end before it exits, as a real one
  // does: the wait returns only once the write end is closed (or after 10 s,
  // noted in inputNeverEnded()).
  bool childReadsInput = false;

  // Fails the nth call (counting from 1) of op with error.
  void failCall(Op op, std::uint32_t error, int nth = 1);
  // Makes the nth call of op throw std::runtime_error, which no Windows call
  // does, for the paths an exception takes through the launcher.
  void throwInCall(Op op, int nth = 1);

  // Adds a file (or directory) under the working directory, reachable both by
  // its relative and by its absolute name.
  void addFile(const std::string& relative, const std::string& bytes, bool directory = false);

  // --- what happened --------------------------------------------------------
  std::vector<Op> calls() const;
  int count(Op op) const;
  std::set<Handle> openHandles() const;
  std::vector<std::u16string> openedPaths() const;
  std::vector<ProcessRequest> createdProcesses() const;
  std::vector<Handle> processHandles() const;  // of each created process, in order
  std::vector<Handle> writeTargets() const;    // the handle of every write, in order
  std::vector<Handle> closedHandles() const;  // every close, in order
  std::vector<std::u16string> checkedPaths() const;  // every isDirectory, in order
  Handle pipeWriteEnd() const;
  // Where each write to the pipe took its bytes from.
  std::vector<const unsigned char*> inputSources() const;
  bool inputNeverEnded() const;
  std::string childInput() const;
  bool childInputClosed() const;
  std::string stderrBytes() const;
  std::u16string consoleText() const;

  // --- Os -------------------------------------------------------------------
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
  Sys<Handle> startThread(ThreadBody& body) override;
  void joinThread(Handle thread) override;
  Sys<std::size_t> write(Handle handle, const unsigned char* data, std::size_t size) override;
  Sys<Done> close(Handle handle) override;
  Handle standardHandle(StdStream stream) override;
  bool isConsole(Handle handle) override;
  Sys<Done> writeConsole(Handle console, const std::u16string& text) override;

 private:
  struct OpenFile {
    const FakeFile* file = nullptr;
    std::size_t offset = 0;
  };

  // Records the call; true when this call is to fail.
  bool enter(Op op, std::uint32_t& error);
  Handle newHandle();

  mutable std::mutex mutex_;
  std::vector<Op> calls_;
  std::map<Op, int> counts_;
  std::map<std::pair<Op, int>, std::uint32_t> failures_;
  std::set<std::pair<Op, int>> throws_;
  std::set<Handle> open_;
  Handle next_ = 0x100;
  std::map<Handle, OpenFile> files_;
  std::vector<std::u16string> openedPaths_;
  std::vector<ProcessRequest> processes_;
  std::condition_variable inputClosed_;
  std::map<Handle, std::thread> threads_;
  std::vector<Handle> closed_;
  std::vector<std::u16string> checked_;
  std::vector<const unsigned char*> inputSources_;
  std::vector<Handle> processHandles_;
  std::vector<Handle> writeTargets_;
  bool inputNeverEnded_ = false;
  Handle pipeWrite_ = 0;
  bool pipeWriteClosed_ = false;
  std::string childInput_;
  std::string stderr_;
  std::u16string console_;
};

}  // namespace launcher::testing
