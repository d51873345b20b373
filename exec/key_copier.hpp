// Writes the key block into the child's standard-input pipe on a thread of
// its own, so the launcher can wait for the child meanwhile.
#pragma once

#include <future>
#include <string_view>
#include <thread>

#include "os.hpp"
#include "result.hpp"

namespace launcher {

// A write failure the copier ignores: the child has ended or closed its
// standard input before taking the whole block.
bool isSkippedWriteError(std::uint32_t code);

// Writes all of block to writeEnd, then closes writeEnd; the write failure,
// else the close failure, else success.
Status copyBlock(Os& os, Handle writeEnd, std::string_view block);

class KeyCopier {
 public:
  KeyCopier() = default;
  KeyCopier(const KeyCopier&) = delete;
  KeyCopier& operator=(const KeyCopier&) = delete;
  ~KeyCopier();

  // From now on only the copier uses writeEnd; block must outlive take().
  Status start(Os& os, Handle writeEnd, std::string_view block);
  // The copier's result, once it has deposited it.
  Status take();

 private:
  std::promise<Status> slot_;
  std::future<Status> result_;
  std::thread thread_;
};

}  // namespace launcher
