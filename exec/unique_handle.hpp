// One owner per handle: it closes the handle when it goes, unless the handle
// was handed over first (to the child, or to the key copier's thread).
#pragma once

#include <utility>

#include "os.hpp"

namespace launcher {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  UniqueHandle(Os& os, Handle handle) : os_(&os), handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : os_(other.os_), handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      os_ = other.os_;
      handle_ = other.release();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }

  // The handle is the caller's from now on; this owner is empty.
  Handle release() { return std::exchange(handle_, 0); }

  // Closes the handle now, for a caller that needs to know whether the close
  // succeeded; the owner is empty afterwards either way, as CloseHandle
  // invalidates the handle even when it fails.
  [[nodiscard]] Sys<Done> close() {
    const Handle handle = release();
    if (handle == 0) return {};
    return os_->close(handle);
  }

  // Closes the handle now, where the moment matters but the outcome does not.
  void reset() { (void)close(); }

 private:
  Os* os_ = nullptr;
  Handle handle_ = 0;
};

}  // namespace launcher
