// MD5 (RFC 1321). Used only to check archive digests that are published as
// MD5, never for anything that has to resist a forger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "digest.hpp"

namespace launcher {

// Runs the compression function over `blocks` whole 64-byte blocks at `data`
// (no alignment needed), updating the four state words in place.
void md5Compress(std::uint32_t state[4], const unsigned char* data, std::size_t blocks);

class Md5 final : public Digest {
 public:
  static constexpr std::size_t kSize = 16;
  static constexpr std::size_t kBlock = 64;

  Md5();
  void update(const unsigned char* data, std::size_t size) override;
  // Leaves the object as it was, so a second call gives the same bytes.
  std::string sum() override;

 private:
  std::uint32_t state_[4];
  std::uint64_t length_ = 0;  // bytes taken so far; RFC 1321 counts it mod 2^64 bits
  unsigned char buffer_[kBlock];
};

}  // namespace launcher
