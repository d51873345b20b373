#include "md5.hpp"

#include <bit>
#include <cstring>

namespace launcher {

namespace {

inline std::uint32_t loadLittle(const unsigned char* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  } else {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  }
}

inline void storeLittle(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Each step is a' = b + rotl(a + f(b, c, d) + m + k, s), and b is the value
// the previous step just produced, so the speed of the whole function is the
// length of the path from b to a'. Everything that does not involve b is
// folded into a first, while b is still being computed; the terms that need
// b come last. The rotate and the final add cost two cycles whatever f is.

// Compilers reassociate a sum as they like, and clang puts the constant last,
// after the term that waits for b: one more add on the path in every step.
// An empty asm makes the early part of the sum opaque, so it is formed first.
inline std::uint32_t early(std::uint32_t x) {
  __asm__("" : "+r"(x));
  return x;
}

// f = (b & c) | (~b & d), written so that only the AND and the XOR wait for b.
template <int S>
inline std::uint32_t stepF(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                           std::uint32_t d, std::uint32_t m, std::uint32_t k) {
  a = early(a + m + k);
  a += d ^ (b & (c ^ d));
  return std::rotl(a, S) + b;
}

// g = (b & d) | (c & ~d). The two halves never have a bit in common, so the
// OR is an add, and c & ~d can go into a before b exists: one operation on
// the path instead of two.
template <int S>
inline std::uint32_t stepG(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                           std::uint32_t d, std::uint32_t m, std::uint32_t k) {
  a = early(a + m + k + (c & ~d));
  a += b & d;
  return std::rotl(a, S) + b;
}

// h = b ^ c ^ d with c ^ d formed first: one operation waits for b.
template <int S>
inline std::uint32_t stepH(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                           std::uint32_t d, std::uint32_t m, std::uint32_t k) {
  a = early(a + m + k);
  a += b ^ (c ^ d);
  return std::rotl(a, S) + b;
}

// i = c ^ (b | ~d), with ~d formed first: two operations wait for b.
// `base` is what the rotated sum is added to: b, except in the last step,
// where it is b plus the block's starting value, so that the feed-forward
// does not cost the path one more add.
template <int S>
inline std::uint32_t stepI(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                           std::uint32_t d, std::uint32_t m, std::uint32_t k,
                           std::uint32_t base) {
  a = early(a + m + k);
  a += c ^ (b | ~d);
  return std::rotl(a, S) + base;
}

}  // namespace

void md5Compress(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
  std::uint32_t a = state[0];
  std::uint32_t b = state[1];
  std::uint32_t c = state[2];
  std::uint32_t d = state[3];

  for (; blocks != 0; --blocks, data += 64) {
    const auto m = [data](int i) { return loadLittle(data + 4 * i); };
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    a = stepF<7>(a, b, c, d, m(0), 0xd76aa478);
    d = stepF<12>(d, a, b, c, m(1), 0xe8c7b756);
    c = stepF<17>(c, d, a, b, m(2), 0x242070db);
    b = stepF<22>(b, c, d, a, m(3), 0xc1bdceee);
    a = stepF<7>(a, b, c, d, m(4), 0xf57c0faf);
    d = stepF<12>(d, a, b, c, m(5), 0x4787c62a);
    c = stepF<17>(c, d, a, b, m(6), 0xa8304613);
    b = stepF<22>(b, c, d, a, m(7), 0xfd469501);
    a = stepF<7>(a, b, c, d, m(8), 0x698098d8);
    d = stepF<12>(d, a, b, c, m(9), 0x8b44f7af);
    c = stepF<17>(c, d, a, b, m(10), 0xffff5bb1);
    b = stepF<22>(b, c, d, a, m(11), 0x895cd7be);
    a = stepF<7>(a, b, c, d, m(12), 0x6b901122);
    d = stepF<12>(d, a, b, c, m(13), 0xfd987193);
    c = stepF<17>(c, d, a, b, m(14), 0xa679438e);
    b = stepF<22>(b, c, d, a, m(15), 0x49b40821);

    a = stepG<5>(a, b, c, d, m(1), 0xf61e2562);
    d = stepG<9>(d, a, b, c, m(6), 0xc040b340);
    c = stepG<14>(c, d, a, b, m(11), 0x265e5a51);
    b = stepG<20>(b, c, d, a, m(0), 0xe9b6c7aa);
    a = stepG<5>(a, b, c, d, m(5), 0xd62f105d);
    d = stepG<9>(d, a, b, c, m(10), 0x02441453);
    c = stepG<14>(c, d, a, b, m(15), 0xd8a1e681);
    b = stepG<20>(b, c, d, a, m(4), 0xe7d3fbc8);
    a = stepG<5>(a, b, c, d, m(9), 0x21e1cde6);
    d = stepG<9>(d, a, b, c, m(14), 0xc33707d6);
    c = stepG<14>(c, d, a, b, m(3), 0xf4d50d87);
    b = stepG<20>(b, c, d, a, m(8), 0x455a14ed);
    a = stepG<5>(a, b, c, d, m(13), 0xa9e3e905);
    d = stepG<9>(d, a, b, c, m(2), 0xfcefa3f8);
    c = stepG<14>(c, d, a, b, m(7), 0x676f02d9);
    b = stepG<20>(b, c, d, a, m(12), 0x8d2a4c8a);

    a = stepH<4>(a, b, c, d, m(5), 0xfffa3942);
    d = stepH<11>(d, a, b, c, m(8), 0x8771f681);
    c = stepH<16>(c, d, a, b, m(11), 0x6d9d6122);
    b = stepH<23>(b, c, d, a, m(14), 0xfde5380c);
    a = stepH<4>(a, b, c, d, m(1), 0xa4beea44);
    d = stepH<11>(d, a, b, c, m(4), 0x4bdecfa9);
    c = stepH<16>(c, d, a, b, m(7), 0xf6bb4b60);
    b = stepH<23>(b, c, d, a, m(10), 0xbebfbc70);
    a = stepH<4>(a, b, c, d, m(13), 0x289b7ec6);
    d = stepH<11>(d, a, b, c, m(0), 0xeaa127fa);
    c = stepH<16>(c, d, a, b, m(3), 0xd4ef3085);
    b = stepH<23>(b, c, d, a, m(6), 0x04881d05);
    a = stepH<4>(a, b, c, d, m(9), 0xd9d4d039);
    d = stepH<11>(d, a, b, c, m(12), 0xe6db99e5);
    c = stepH<16>(c, d, a, b, m(15), 0x1fa27cf8);
    b = stepH<23>(b, c, d, a, m(2), 0xc4ac5665);

    a = stepI<6>(a, b, c, d, m(0), 0xf4292244, b);
    d = stepI<10>(d, a, b, c, m(7), 0x432aff97, a);
    c = stepI<15>(c, d, a, b, m(14), 0xab9423a7, d);
    b = stepI<21>(b, c, d, a, m(5), 0xfc93a039, c);
    a = stepI<6>(a, b, c, d, m(12), 0x655b59c3, b);
    d = stepI<10>(d, a, b, c, m(3), 0x8f0ccc92, a);
    c = stepI<15>(c, d, a, b, m(10), 0xffeff47d, d);
    b = stepI<21>(b, c, d, a, m(1), 0x85845dd1, c);
    a = stepI<6>(a, b, c, d, m(8), 0x6fa87e4f, b);
    d = stepI<10>(d, a, b, c, m(15), 0xfe2ce6e0, a);
    c = stepI<15>(c, d, a, b, m(6), 0xa3014314, d);
    b = stepI<21>(b, c, d, a, m(13), 0x4e0811a1, c);
    a = stepI<6>(a, b, c, d, m(4), 0xf7537e82, b);
    d = stepI<10>(d, a, b, c, m(11), 0xbd3af235, a);
    c = stepI<15>(c, d, a, b, m(2), 0x2ad7d2bb, d);
    b = stepI<21>(b, c, d, a, m(9), 0xeb86d391, early(c + b0));

    a += a0;
    c += c0;
    d += d0;
  }

  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::update(const unsigned char* data, std::size_t size) {
  buffer_.update(data, size, [this](const unsigned char* blocks, std::size_t count) {
    md5Compress(state_, blocks, count);
  });
}

std::string Md5::sum() {
  std::uint32_t state[4] = {state_[0], state_[1], state_[2], state_[3]};
  unsigned char tail[2 * kBlock];
  md5Compress(state, tail, buffer_.pad(tail, BlockBuffer::LengthOrder::little) / kBlock);

  unsigned char out[kSize];
  for (int i = 0; i < 4; ++i) storeLittle(out + 4 * i, state[i]);
  return std::string(reinterpret_cast<const char*>(out), kSize);
}

}  // namespace launcher
