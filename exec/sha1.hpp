// SHA-1 (FIPS 180-4). Used only to check archive digests that are published
// as SHA-1, never for anything that has to resist a forger.
//
// Two block functions do the work: a portable one, and one built on the x86
// SHA extensions, taken when the processor has them (every Sha1 object picks
// one when it is constructed, or is told which).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "block_buffer.hpp"
#include "digest.hpp"

namespace launcher {

// Both run the compression function over `blocks` whole 64-byte blocks at
// `data` (no alignment needed), updating the five state words in place.
void sha1CompressPortable(std::uint32_t state[5], const unsigned char* data, std::size_t blocks);
// Only for a processor that has the SHA extensions, SSSE3 and SSE4.1.
void sha1CompressExtensions(std::uint32_t state[5], const unsigned char* data,
                            std::size_t blocks);

enum class Sha1Path {
  Automatic,   // the fastest this processor can run (only as a request)
  Portable,
  Extensions,  // SHA extensions
};

// True if this processor has everything sha1CompressExtensions needs.
bool sha1ExtensionsSupported();

class Sha1 final : public Digest {
 public:
  static constexpr std::size_t kSize = 20;
  static constexpr std::size_t kBlock = BlockBuffer::kBlock;

  // Whether this processor can run the given block function.
  static bool available(Sha1Path path);
  // The block function asked for; only one that is available.
  explicit Sha1(Sha1Path path = Sha1Path::Automatic);
  // The block function in use: Portable or Extensions.
  Sha1Path path() const;
  void update(const unsigned char* data, std::size_t size) override;
  // Leaves the object as it was, so a second call gives the same bytes.
  std::string sum() override;

 private:
  using Compress = void (*)(std::uint32_t*, const unsigned char*, std::size_t);

  Compress compress_;
  std::uint32_t state_[5];
  BlockBuffer buffer_;
};

}  // namespace launcher
