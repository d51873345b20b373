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

// Writes all of key to writeEnd, then closes writeEnd; the write failure,
// else the close failure, else success. "write |1" and "close |1" name the
// pipe's write end in the launcher's reporting contract, byte for byte.
[[nodiscard]] Status copyBlock(Os& os, UniqueHandle writeEnd, std::string_view key);

class KeyCopier final : private ThreadBody {
 public:
  KeyCopier() = default;
  KeyCopier(const KeyCopier&) = delete;
  KeyCopier& operator=(const KeyCopier&) = delete;
  // Waits for a copier still running: it uses the block and the layer.
  ~KeyCopier();

  // From now on only the copier uses writeEnd and key; key must outlive
  // take(). The copier clears key once it has closed writeEnd, so the key
  // does not stay in memory while the child runs.
  [[nodiscard]] Status start(Os& os, UniqueHandle writeEnd, std::span<char> key);
  // The copier's result, once its thread has ended.
  [[nodiscard]] Status take();

 private:
  void run() override;

  Os* os_ = nullptr;
  UniqueHandle writeEnd_;  // the copier thread's alone while it runs
  std::span<char> key_;
  Status result_;          // written by the copier thread, read after it ended
  bool threw_ = false;     // likewise: the copy ended in an exception
  UniqueHandle thread_;
};

}  // namespace launcher
