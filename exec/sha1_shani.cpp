// The SHA-1 block function on the x86 SHA extensions. This file alone is
// built with -msse4.1 -msha, so it includes no header that defines ordinary
// inline functions: an out-of-line copy built with those flags could be the
// one the linker keeps for the whole program, and fault on older processors.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace launcher {

// Declared in sha1.hpp, which is not included for the reason above.
void sha1CompressExtensions(std::uint32_t state[5], const unsigned char* data,
                            std::size_t blocks);

namespace {

// Four rounds. `previous` is the state from before the preceding four rounds:
// the E for these rounds is its A rotated, which sha1nexte adds into the
// first schedule word.
template <int F>
[[gnu::always_inline]] inline void rounds(__m128i& abcd, __m128i& previous, __m128i w) {
  const __m128i e = _mm_sha1nexte_epu32(previous, w);
  previous = abcd;
  abcd = _mm_sha1rnds4_epu32(abcd, e, F);
}

// The next four schedule words from the sixteen before them.
[[gnu::always_inline]] inline __m128i schedule(__m128i w16, __m128i w12, __m128i w8, __m128i w4) {
  return _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w16, w12), w8), w4);
}

}  // namespace

// On 32-bit x86 there are only eight XMM registers, so some values live in
// stack slots, and an SSE instruction that takes a slot as its memory operand
// (GCC folds one into a sha1nexte) may fault unless the slot is 16-byte
// aligned. The 32-bit Windows ABI promises only 4 bytes, and this is called
// from ordinary code. GCC for MinGW happens to assume as much and realign by
// itself; the attribute makes it so for any compiler and flags, at a few
// instructions per call, not per block.
__attribute__((force_align_arg_pointer)) void sha1CompressExtensions(
    std::uint32_t state[5], const unsigned char* data, std::size_t blocks) {
  // Words are big-endian; the instructions want the first word of a group
  // in the top lane, which a whole 16-byte reversal gives.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  const auto load = [&reverse](const unsigned char* p) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
  };

  // A in the top lane down to D in the bottom one; E alone in the top lane.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);

  for (; blocks != 0; --blocks, data += 64) {
    const __m128i abcdStart = abcd;
    const __m128i eStart = e;

    __m128i w0 = load(data);
    __m128i w1 = load(data + 16);
    __m128i w2 = load(data + 32);
    __m128i w3 = load(data + 48);

    __m128i previous = abcd;
    abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, w0), 0);
    rounds<0>(abcd, previous, w1);
    rounds<0>(abcd, previous, w2);
    rounds<0>(abcd, previous, w3);
    w0 = schedule(w0, w1, w2, w3);
    rounds<0>(abcd, previous, w0);

    w1 = schedule(w1, w2, w3, w0);
    rounds<1>(abcd, previous, w1);
    w2 = schedule(w2, w3, w0, w1);
    rounds<1>(abcd, previous, w2);
    w3 = schedule(w3, w0, w1, w2);
    rounds<1>(abcd, previous, w3);
    w0 = schedule(w0, w1, w2, w3);
    rounds<1>(abcd, previous, w0);
    w1 = schedule(w1, w2, w3, w0);
    rounds<1>(abcd, previous, w1);

    w2 = schedule(w2, w3, w0, w1);
    rounds<2>(abcd, previous, w2);
    w3 = schedule(w3, w0, w1, w2);
    rounds<2>(abcd, previous, w3);
    w0 = schedule(w0, w1, w2, w3);
    rounds<2>(abcd, previous, w0);
    w1 = schedule(w1, w2, w3, w0);
    rounds<2>(abcd, previous, w1);
    w2 = schedule(w2, w3, w0, w1);
    rounds<2>(abcd, previous, w2);

    w3 = schedule(w3, w0, w1, w2);
    rounds<3>(abcd, previous, w3);
    w0 = schedule(w0, w1, w2, w3);
    rounds<3>(abcd, previous, w0);
    w1 = schedule(w1, w2, w3, w0);
    rounds<3>(abcd, previous, w1);
    w2 = schedule(w2, w3, w0, w1);
    rounds<3>(abcd, previous, w2);
    w3 = schedule(w3, w0, w1, w2);
    rounds<3>(abcd, previous, w3);

    e = _mm_sha1nexte_epu32(previous, eStart);
    abcd = _mm_add_epi32(abcd, abcdStart);
  }

  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace launcher

#endif
