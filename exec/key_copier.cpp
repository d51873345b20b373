#include "key_copier.hpp"

#include <optional>
#include <system_error>

#include "system_message.hpp"

namespace launcher {

bool isSkippedWriteError(std::uint32_t code) { return code == kErrorBrokenPipe || code == kErrorNoData; }

Status copyBlock(Os& os, Handle writeEnd, std::string_view block) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
  std::optional<Error> writeFailure;
  std::size_t written = 0;
  while (written < block.size()) {
    const Sys<std::size_t> step = os.write(writeEnd, bytes + written, block.size() - written);
    if (!step.ok()) {
      if (!isSkippedWriteError(step.error)) {
        writeFailure = Error{"write |1: " + systemMessage(os, step.error), "key copier: write"};
      }
      break;
    }
    written += step.value;
  }
  const Sys<Done> closed = os.close(writeEnd);
  if (writeFailure) return *writeFailure;
  if (!closed.ok()) return Error{"close |1: " + systemMessage(os, closed.error), "key copier: close"};
  return {};
}

KeyCopier::~KeyCopier() {
  if (thread_.joinable()) thread_.join();
}

Status KeyCopier::start(Os& os, Handle writeEnd, std::string_view block) {
  result_ = slot_.get_future();
  try {
    thread_ = std::thread([this, &os, writeEnd, block] { slot_.set_value(copyBlock(os, writeEnd, block)); });
  } catch (const std::system_error& e) {
    // No copier means nobody would ever close the write end.
    os.close(writeEnd);
    return Error{std::string("start key copier: ") + e.what(), "key copier: start"};
  }
  return {};
}

Status KeyCopier::take() {
  Status result = result_.get();
  if (thread_.joinable()) thread_.join();
  return result;
}

}  // namespace launcher
