// Writes the key block into the child's standard-input pipe on a thread of
// its own, so the launcher can wait for the child meanwhile.
#pragma once

#include <span>
#include <string_view>

#include "os.hpp"
#include "result.hpp"
#include "unique_handle.hpp"

namespace launcher {

// A write failure the copier ignores: the child has ended or closed its
// standard input before taking the whole block.
bool isSkippedWriteError(std::uint32_t code);

// Writes all of block to writeEnd, then closes writeEnd; the write failure,
// else the close failure, else success.
[[nodiscard]] Status copyBlock(Os& os, UniqueHandle writeEnd, std::string_view block);

class KeyCopier final : private ThreadBody {
 public:
  KeyCopier() = default;
  KeyCopier(const KeyCopier&) = delete;
  KeyCopier& operator=(const KeyCopier&) = delete;
  // Waits for a copier still running: it uses the block and the layer.
  ~KeyCopier();

  // From now on only the copier uses writeEnd and block; block must outlive
  // take(). The copier clears block once it has closed writeEnd, so the key
  // does not stay in memory while the child runs.
  [[nodiscard]] Status start(Os& os, UniqueHandle writeEnd, std::span<char> block);
  // The copier's result, once its thread has ended.
  [[nodiscard]] Status take();

 private:
  void run() override;

  Os* os_ = nullptr;
  UniqueHandle writeEnd_;  // the copier thread's alone while it runs
  std::span<char> block_;
  Status result_;          // written by the copier thread, read after it ended
  bool threw_ = false;     // likewise: the copy ended in an exception
  UniqueHandle thread_;
};

}  // namespace launcher
