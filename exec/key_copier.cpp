#include "key_copier.hpp"

#include <exception>
#include <optional>

#include "system_message.hpp"
#include "wipe.hpp"

namespace launcher {

bool isSkippedWriteError(std::uint32_t code) { return code == kErrorBrokenPipe || code == kErrorNoData; }

Status copyBlock(Os& os, UniqueHandle writeEnd, std::string_view key) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
  std::optional<Error> writeFailure;
  std::size_t written = 0;
  while (written < key.size()) {
    const Sys<std::size_t> step = os.write(writeEnd.get(), bytes + written, key.size() - written);
    if (!step.ok()) {
      if (!isSkippedWriteError(step.error)) {
        writeFailure = Error{"write |1: " + systemMessage(os, step.error), "key copier: write"};
      }
      break;
    }
    // A pipe that takes nothing would take nothing again: asking once more
    // would never end.
    if (step.value == 0) {
      writeFailure = Error{"write |1: the pipe accepted no bytes", "key copier: write"};
      break;
    }
    written += step.value;
  }
  const Sys<Done> closed = writeEnd.close();
  if (writeFailure) return *writeFailure;
  if (!closed.ok()) return Error{"close |1: " + systemMessage(os, closed.error), "key copier: close"};
  return {};
}

KeyCopier::~KeyCopier() {
  if (thread_) os_->joinThread(thread_.get());
}

Status KeyCopier::start(Os& os, UniqueHandle writeEnd, std::span<char> key) {
  os_ = &os;
  writeEnd_ = std::move(writeEnd);
  key_ = key;
  std::optional<Error> failure;
  try {
    const Sys<Handle> thread = os.startThread(*this);
    if (thread.ok()) {
      thread_ = UniqueHandle(os, thread.value);
      return {};
    }
    failure = Error{"start key copier: " + systemMessage(os, thread.error), "key copier: start"};
  } catch (const std::exception& e) {
    failure = Error{std::string("start key copier: ") + e.what(), "key copier: start"};
  }
  // No copier means nobody would ever close the write end.
  writeEnd_.reset();
  return *failure;
}

void KeyCopier::run() {
  // Nothing may leave a thread's function, and building a report here could
  // throw again: take() builds it. The write end is closed by then.
  try {
    result_ = copyBlock(*os_, std::move(writeEnd_), std::string_view(key_.data(), key_.size()));
  } catch (...) {
    threw_ = true;
  }
  wipe(key_);
}

Status KeyCopier::take() {
  if (thread_) {
    os_->joinThread(thread_.get());
    thread_.reset();
  }
  if (threw_) return Error{"write |1: the key copier failed", "key copier"};
  return result_;
}

}  // namespace launcher
