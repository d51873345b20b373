// MD5 (RFC 1321). Used only to check archive digests that are published as
// MD5, never for anything that has to resist a forger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "block_buffer.hpp"
#include "digest.hpp"

namespace launcher {

// Runs the compression function over `blocks` whole 64-byte blocks at `data`
// (no alignment needed), updating the four state words in place.
void md5Compress(std::uint32_t state[4], const unsigned char* data, std::size_t blocks);

class Md5 final : public Digest {
 public:
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kBlock = BlockBuffer::kBlock;

  Md5();
  void update(const unsigned char* data, std::size_t size) override;
  // Leaves the object as it was, so a second call gives the same bytes.
  std::string sum() override;

 private:
  std::uint32_t state_[4];
  BlockBuffer buffer_;
};

}  // namespace launcher
