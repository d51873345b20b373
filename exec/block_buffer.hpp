// The buffering MD5 and SHA-1 share: input in pieces of any size, whole
// 64-byte blocks out to the compression function, and the final padding
// (0x80, zeros, the message length in bits, in the digest's byte order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace launcher {

class BlockBuffer {
 public:
  static constexpr std::size_t kBlock = 64;
  enum class LengthOrder { little, big };

  // compress(data, blocks) is called only with whole blocks, at least one.
  template <class Compress>
  void update(const unsigned char* data, std::size_t size, Compress compress) {
    if (size == 0) return;  // data may then be null, which memcpy must never see
    const std::size_t held = static_cast<std::size_t>(length_ % kBlock);
    length_ += size;

    if (held != 0) {
      const std::size_t take = size < kBlock - held ? size : kBlock - held;
      std::memcpy(buffer_ + held, data, take);
      data += take;
      size -= take;
      if (held + take < kBlock) return;
      compress(buffer_, std::size_t{1});
    }

    // Whole blocks go straight from the caller's memory.
    const std::size_t blocks = size / kBlock;
    if (blocks != 0) compress(data, blocks);
    data += blocks * kBlock;
    size -= blocks * kBlock;

    if (size != 0) std::memcpy(buffer_, data, size);
  }

  // The held bytes, padded, into tail; how many bytes of it (one block or
  // two) remain to be compressed. The buffer itself is left as it was.
  std::size_t pad(unsigned char (&tail)[2 * kBlock], LengthOrder order) const {
    const std::size_t held = static_cast<std::size_t>(length_ % kBlock);
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, buffer_, held);
    tail[held] = 0x80;
    const std::size_t size = held < kBlock - 8 ? kBlock : 2 * kBlock;
    // The count is taken mod 2^64 bits, as both standards say.
    const std::uint64_t bits = length_ << 3;
    for (int i = 0; i < 8; ++i) {
      const int shift = order == LengthOrder::little ? 8 * i : 56 - 8 * i;
      tail[size - 8 + i] = static_cast<unsigned char>(bits >> shift);
    }
    return size;
  }

 private:
  std::uint64_t length_ = 0;  // bytes taken so far
  unsigned char buffer_[kBlock] = {};
};

}  // namespace launcher
