/*
 * Simulates the system calls of a launch in memory, under one mutex, because the launcher's
 * copying thread and its main thread both call in. Operations listed in Op pass through enter,
 * which logs and counts the call and applies any planned fault before the simulated work is done.
 * Handles live in open_ from creation to close, so whatever remains there at the end was leaked.
 * Bytes written to the pipe collect in childInput_, and closing its write end releases a
 * waitForProcess that is holding for the child's input. Faults must be planned before the call
 * they target, and the accessors return copies that later calls don't change.
 */
#include "fake_os.hpp"

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>

#include "test_allocator.hpp"
#include "utf.hpp"

namespace launcher::testing {
namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorInvalidHandle = 6;

}  // namespace

const char* opName(Op op) {
  switch (op) {
    case Op::fullPathName: return "fullPathName";
    case Op::openForReading: return "openForReading";
    case Op::read: return "read";
    case Op::isDirectory: return "isDirectory";
    case Op::createPipe: return "createPipe";
    case Op::duplicateInheritable: return "duplicateInheritable";
    case Op::createProcess: return "createProcess";
    case Op::startThread: return "startThread";
    case Op::waitForProcess: return "waitForProcess";
    case Op::exitCode: return "exitCode";
    case Op::write: return "write";
    case Op::close: return "close";
  }
  return "?";
}

FakeOs::~FakeOs() {
  // Joined without taking mutex_, since a body still running may need it for its own calls before
  // it can finish.
  for (auto& [handle, thread] : threads_) thread.join();
}

// The number counts calls of op since the fake was made, not since this set-up. A throw planned
// for the same call as a failure wins, because enter looks for it first.
void FakeOs::throwInCall(Op op, int nth) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  throws_.insert({op, nth});
}

void FakeOs::failCall(Op op, std::uint32_t error, int nth) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  failures_[{op, nth}] = error;
}

void FakeOs::addFile(const std::string& relative, const std::string& bytes, bool directory) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  files[utf8ToUtf16(relative)] = FakeFile{bytes, directory};
  // The same bytes are stored under both names as separate copies, so editing one entry of files
  // later leaves the other as it was.
  files[utf8ToUtf16(workingDirectory + "\\" + relative)] = FakeFile{bytes, directory};
}

// The caller must hold mutex_. The call is logged and counted before any fault applies, so failed
// and throwing calls keep their place in the numbering: with a failure planned for read 2, the
// first read returns false here, the second true with error set, the third false again. When the
// result is false, error is left untouched.
bool FakeOs::enter(Op op, std::uint32_t& error) {
  calls_.push_back(op);
  const int nth = ++counts_[op];
  if (throws_.count({op, nth}) != 0) throw std::runtime_error(std::string("fake layer: ") + opName(op) + " threw");
  const auto failure = failures_.find({op, nth});
  if (failure == failures_.end()) return false;
  error = failure->second;
  return true;
}

// The caller must hold mutex_. Values run 0x100, 0x104, 0x108 and are not reissued after a close,
// so entries in the logs stay distinguishable.
Handle FakeOs::newHandle() {
  const Handle handle = next_;
  next_ += 4;
  open_.insert(handle);
  return handle;
}

std::vector<Op> FakeOs::calls() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return calls_;
}

int FakeOs::count(Op op) const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  const auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

std::set<Handle> FakeOs::openHandles() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return open_;
}

std::vector<std::u16string> FakeOs::openedPaths() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return openedPaths_;
}

std::vector<ProcessRequest> FakeOs::createdProcesses() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return processes_;
}

std::vector<Handle> FakeOs::closedHandles() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return closed_;
}

std::vector<std::u16string> FakeOs::checkedPaths() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return checked_;
}

Handle FakeOs::pipeWriteEnd() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return pipeWrite_;
}

std::vector<const unsigned char*> FakeOs::inputSources() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return inputSources_;
}

std::vector<Handle> FakeOs::processHandles() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return processHandles_;
}

std::vector<Handle> FakeOs::writeTargets() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return writeTargets_;
}

bool FakeOs::inputNeverEnded() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return inputNeverEnded_;
}

std::string FakeOs::childInput() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return childInput_;
}

bool FakeOs::childInputClosed() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return pipeWriteClosed_;
}

std::string FakeOs::stderrBytes() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return stderr_;
}

std::u16string FakeOs::consoleText() const {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return console_;
}

std::optional<std::u16string> FakeOs::formatMessage(std::uint32_t code, std::uint32_t languageId) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  if (!anyMessages || (languageId == 0x0409 && !englishMessages)) return std::nullopt;
  // Code 5 gives "message 5" for 0x0409 and "default message 5" for other languages, so a test can
  // tell which request was answered. The line break at the end imitates the system's own messages.
  const std::string language = languageId == 0x0409 ? "message" : "default message";
  return utf8ToUtf16(language + " " + std::to_string(code) + "\r\n");
}

Sys<std::u16string> FakeOs::fullPathName(const std::u16string& name) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::fullPathName, error)) return Sys<std::u16string>::fail(error);
  // A drive letter marks the name as absolute and it is returned unchanged; jre\x becomes
  // C:\app\jre\x with the default working directory.
  if (name.size() > 1 && name[1] == u':') return {name};
  return {utf8ToUtf16(workingDirectory + "\\") + name};
}

Sys<Handle> FakeOs::openForReading(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::openForReading, error)) return Sys<Handle>::fail(error);
  openedPaths_.push_back(path);
  // The long-path prefix is four characters and is dropped for the lookup only; openedPaths_ keeps
  // the path as passed, so tests can see whether the prefix was used.
  std::u16string plain = path.rfind(u"\\\\?\\", 0) == 0 ? path.substr(4) : path;
  const auto file = files.find(plain);
  if (file == files.end()) return Sys<Handle>::fail(kErrorFileNotFound);
  const Handle handle = newHandle();
  files_[handle] = OpenFile{&file->second, 0};
  return {handle};
}

Sys<std::size_t> FakeOs::read(Handle file, unsigned char* buffer, std::size_t size) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::read, error)) return Sys<std::size_t>::fail(error);
  const auto open = files_.find(file);
  // close leaves the entry in files_, so open_ has to be asked as well to refuse a read after the
  // close.
  if (open == files_.end() || open_.count(file) == 0) return Sys<std::size_t>::fail(kErrorInvalidHandle);
  if (open->second.file->directory) return Sys<std::size_t>::fail(1);  // ERROR_INVALID_FUNCTION
  const std::string& bytes = open->second.file->bytes;
  std::size_t n = std::min(size, bytes.size() - open->second.offset);
  // With readChunk 16 and a larger buffer, a 40-byte file arrives as 16, 16 and 8 bytes, then 0
  // for the end.
  if (readChunk != 0) n = std::min(n, readChunk);
  std::copy_n(bytes.data() + open->second.offset, n, buffer);
  open->second.offset += n;
  return {n};
}

Sys<bool> FakeOs::isDirectory(const std::u16string& path) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  // Logged before enter, so that a failing check is listed too and the nth isDirectory call is
  // entry n - 1 of checkedPaths().
  checked_.push_back(path);
  if (enter(Op::isDirectory, error)) return Sys<bool>::fail(error);
  const auto file = files.find(path);
  if (file == files.end()) return Sys<bool>::fail(kErrorFileNotFound);
  return {file->second.directory};
}

std::optional<std::u16string> FakeOs::environmentVariable(const std::u16string& name) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  // variables is separate from environment: setting a name in one does not show in the other, and
  // the lookup here is case-sensitive.
  const auto it = variables.find(name);
  if (it == variables.end()) return std::nullopt;
  return it->second;
}

std::vector<std::u16string> FakeOs::environmentStrings() {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return environment;
}

NtVersion FakeOs::ntVersion() {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return version;
}

Sys<Pipe> FakeOs::createPipe() {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::createPipe, error)) return Sys<Pipe>::fail(error);
  const Handle read = newHandle();
  pipeWrite_ = newHandle();
  return {Pipe{read, pipeWrite_}};
}

Sys<Handle> FakeOs::duplicateInheritable(Handle) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::duplicateInheritable, error)) return Sys<Handle>::fail(error);
  // Chosen values let a test decide the number of the duplicate; once they run out, fresh handles
  // follow. The source handle is not checked.
  if (duplicateValues.empty()) return {newHandle()};
  const Handle chosen = duplicateValues.front();
  duplicateValues.erase(duplicateValues.begin());
  open_.insert(chosen);
  return {chosen};
}

Sys<Process> FakeOs::createProcess(const ProcessRequest& request) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::createProcess, error)) return Sys<Process>::fail(error);
  processes_.push_back(request);
  const Handle process = newHandle();
  processHandles_.push_back(process);
  // The second handle counts as open and must be closed too, but processHandles() lists just the
  // first.
  return {Process{process, newHandle()}};
}

Sys<WaitOutcome> FakeOs::waitForProcess(Handle) {
  std::unique_lock lock(mutex_);
  const AllocatorExempt exempt;
  // This wait comes before enter so that waitForProcess is logged after the close of the write
  // end, which keeps the order of calls the same from run to run. wait_for releases mutex_
  // meanwhile; otherwise the copying thread could never get in to write or close.
  if (childReadsInput) {
    // Bounded, so a launcher that waits before its input ends fails the
    // test instead of hanging it.
    inputNeverEnded_ |= !inputClosed_.wait_for(lock, std::chrono::seconds(10), [&] { return pipeWriteClosed_; });
  }
  std::uint32_t error = 0;
  if (enter(Op::waitForProcess, error)) return Sys<WaitOutcome>::fail(error);
  return {waitOutcome};
}

Sys<std::uint32_t> FakeOs::exitCode(Handle) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::exitCode, error)) return Sys<std::uint32_t>::fail(error);
  return {childExitCode};
}

Sys<Handle> FakeOs::startThread(ThreadBody& body) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  if (enter(Op::startThread, error)) return Sys<Handle>::fail(error);
  // Thrown after enter, so the attempt is counted, but before newHandle, so no handle is left
  // open.
  if (threadStartThrows) throw std::bad_alloc();
  const Handle handle = newHandle();
  // The thread holds a reference to body, not a copy, so the caller must keep it alive until the
  // thread is joined.
  threads_.emplace(handle, std::thread([&body] { body.run(); }));
  return {handle};
}

void FakeOs::joinThread(Handle thread) {
  std::thread running;
  {
    std::lock_guard lock(mutex_);
    const AllocatorExempt exempt;
    const auto it = threads_.find(thread);
    if (it == threads_.end()) return;
    // The thread is taken out of the map under the lock but joined after its release, because the
    // body needs mutex_ for its writes and closes and a join under the lock would deadlock. A
    // handle that is unknown or already joined returns at once.
    running = std::move(it->second);
    threads_.erase(it);
  }
  running.join();
}

Sys<std::size_t> FakeOs::write(Handle handle, const unsigned char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  writeTargets_.push_back(handle);
  if (enter(Op::write, error)) return Sys<std::size_t>::fail(error);
  std::size_t n = maxWriteChunk == 0 ? size : std::min(size, maxWriteChunk);
  // Standard error takes everything whatever maxWriteChunk says, so reports stay whole. The zero
  // test keeps a launcher without a standard error from having writes to handle 0 accepted.
  if (handle == stdError && stdError != 0) {
    stderr_.append(reinterpret_cast<const char*>(data), size);
    return {size};
  }
  if (handle != pipeWrite_ || open_.count(handle) == 0) return Sys<std::size_t>::fail(kErrorInvalidHandle);
  if (pipeAcceptsNothing) {
    if (counts_[Op::write] > 100) return Sys<std::size_t>::fail(1);
    n = 0;
  }
  // With maxWriteChunk 20, a 50-byte write takes 20 here and the caller must come back with the
  // remaining 30. The source address is logged even when no byte is taken.
  inputSources_.push_back(data);
  childInput_.append(reinterpret_cast<const char*>(data), n);
  return {n};
}

Sys<Done> FakeOs::close(Handle handle) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  std::uint32_t error = 0;
  bool failing = enter(Op::close, error);
  if (handle == pipeWrite_ && pipeWriteCloseError != 0) {
    failing = true;
    error = pipeWriteCloseError;
  }
  closed_.push_back(handle);
  // A failed CloseHandle still invalidates the handle on Windows.
  const bool known = open_.erase(handle) != 0;
  // A close reported as failed still ends the child's input, so a waiting waitForProcess is woken
  // in that case as well. A second close finds the handle gone and changes nothing here.
  if (handle == pipeWrite_ && known) {
    pipeWriteClosed_ = true;
    inputClosed_.notify_all();
  }
  if (failing) return Sys<Done>::fail(error);
  if (!known) return Sys<Done>::fail(kErrorInvalidHandle);
  return {};
}

Handle FakeOs::standardHandle(StdStream stream) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return stream == StdStream::output ? stdOutput : stdError;
}

bool FakeOs::isConsole(Handle handle) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  return handle == stdError && stdErrorIsConsole;
}

// Does not pass through enter, so console output can't be made to fail and is absent from calls().
Sys<Done> FakeOs::writeConsole(Handle, const std::u16string& text) {
  std::lock_guard lock(mutex_);
  const AllocatorExempt exempt;
  console_ += text;
  return {};
}

}  // namespace launcher::testing
