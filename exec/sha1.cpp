#include "sha1.hpp"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define LAUNCHER_SHA1_EXTENSIONS 1
#endif

namespace launcher {

namespace {

inline std::uint32_t loadBig(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

inline void storeBig(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// Step I of 80. Rather than moving the five working variables along after
// each step, the step works on them where they are: A of step I lives in
// v[-I mod 5], and the indices, all constants once inlined, let the compiler
// keep v in registers. The schedule is the usual 16-word ring.
template <int I>
[[gnu::always_inline]] inline void step(std::uint32_t* v, std::uint32_t* w,
                                        const unsigned char* p) {
  constexpr int a = (100 - I) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5,
                e = (a + 4) % 5;
  std::uint32_t x;
  if constexpr (I < 16) {
    x = w[I] = loadBig(p + 4 * I);
  } else {
    x = w[I & 15] =
        std::rotl(w[(I - 3) & 15] ^ w[(I - 8) & 15] ^ w[(I - 14) & 15] ^ w[I & 15], 1);
  }
  std::uint32_t f, k;
  if constexpr (I < 20) {
    f = v[d] ^ (v[b] & (v[c] ^ v[d]));
    k = 0x5a827999;
  } else if constexpr (I < 40) {
    f = v[b] ^ v[c] ^ v[d];
    k = 0x6ed9eba1;
  } else if constexpr (I < 60) {
    // Majority; its two terms share no bit, so they can be added.
    f = (v[b] & v[c]) + (v[d] & (v[b] ^ v[c]));
    k = 0x8f1bbcdc;
  } else {
    f = v[b] ^ v[c] ^ v[d];
    k = 0xca62c1d6;
  }
  v[e] += std::rotl(v[a], 5) + f + k + x;
  v[b] = std::rotl(v[b], 30);
}

using Compress = void (*)(std::uint32_t*, const unsigned char*, std::size_t);

template <std::size_t... I>
[[gnu::always_inline]] inline void allSteps(std::uint32_t* v, std::uint32_t* w,
                                            const unsigned char* p, std::index_sequence<I...>) {
  (step<static_cast<int>(I)>(v, w, p), ...);
}

#if LAUNCHER_SHA1_EXTENSIONS
bool detectExtensions() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  // __get_cpuid_count checks that leaf 7 exists before asking for it.
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
  const bool sha = (ebx & (1u << 29)) != 0;
  return ssse3 && sse41 && sha;
}
#endif

}  // namespace

void sha1CompressPortable(std::uint32_t state[5], const unsigned char* data, std::size_t blocks) {
  std::uint32_t v[5] = {state[0], state[1], state[2], state[3], state[4]};
  for (; blocks != 0; --blocks, data += 64) {
    std::uint32_t w[16];
    const std::uint32_t start[5] = {v[0], v[1], v[2], v[3], v[4]};
    allSteps(v, w, data, std::make_index_sequence<80>{});
    // 80 steps move A back to v[0], so the sums line up with the start.
    for (int i = 0; i < 5; ++i) v[i] += start[i];
  }
  for (int i = 0; i < 5; ++i) state[i] = v[i];
}

bool sha1ExtensionsSupported() {
#if LAUNCHER_SHA1_EXTENSIONS
  static const bool supported = detectExtensions();
  return supported;
#else
  return false;
#endif
}

bool Sha1::available(Sha1Path path) { return path != Sha1Path::Extensions || sha1ExtensionsSupported(); }

Sha1::Sha1(Sha1Path path)
    : compress_(sha1CompressPortable), state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0} {
#if LAUNCHER_SHA1_EXTENSIONS
  if (path != Sha1Path::Portable && sha1ExtensionsSupported()) compress_ = sha1CompressExtensions;
#else
  (void)path;
#endif
}

Sha1Path Sha1::path() const { return compress_ == sha1CompressPortable ? Sha1Path::Portable : Sha1Path::Extensions; }

void Sha1::update(const unsigned char* data, std::size_t size) {
  buffer_.update(data, size, [this](const unsigned char* blocks, std::size_t count) { compress_(state_, blocks, count); });
}

std::string Sha1::sum() {
  std::uint32_t state[5] = {state_[0], state_[1], state_[2], state_[3], state_[4]};
  unsigned char tail[2 * kBlock];
  compress_(state, tail, buffer_.pad(tail, BlockBuffer::LengthOrder::big) / kBlock);

  unsigned char out[kSize];
  for (int i = 0; i < 5; ++i) storeBig(out + 4 * i, state[i]);
  return std::string(reinterpret_cast<const char*>(out), kSize);
}

}  // namespace launcher
