// MD5 and SHA-1 as built for 32-bit Windows, run there (or under Wine): the
// published vectors, thousands of random inputs cut into random pieces with
// both SHA-1 block functions checked against each other and against a single
// update, and a message past 512 MiB, whose bit count needs more than 32 bits.
//
// All of it runs with the stack pointer deliberately off 16-byte alignment,
// as code built for the 4-byte alignment of the 32-bit Windows ABI may leave
// it, so that the SHA-extensions block function has to realign for itself.
//
// Prints "ok" and exits 0, or prints each failure and exits 1.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "hex.hpp"
#include "md5.hpp"
#include "sha1.hpp"

namespace {

using launcher::Digest;
using launcher::Md5;
using launcher::Sha1;
using launcher::Sha1Path;
using launcher::toHex;

int failures = 0;

void fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

// fn(arg), called with the stack pointer `skew` bytes (0, 4, 8 or 12) short
// of the 16-byte alignment that GCC keeps at a call.
#if defined(__i386__)
extern "C" void skewedCall(void (*fn)(void*), void* arg, unsigned skew) __asm__(
    "digest_selftest_skewed_call");
__asm__(
    ".text\n"
    ".globl digest_selftest_skewed_call\n"
    "digest_selftest_skewed_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  andl $-16, %esp\n"
    "  subl 16(%ebp), %esp\n"  // skew
    "  subl $12, %esp\n"
    "  pushl 12(%ebp)\n"  // arg
    "  call *8(%ebp)\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");

// Inside fn: the frame pointer sits 8 bytes below the aligned call point,
// less the skew. A mismatch means the skew never reached the code under test.
void checkSkew(unsigned skew, const char* where) {
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if ((frame + 8 + skew) % 16 != 0)
    fail(std::string(where) + ": stack not skewed by " + std::to_string(skew));
}
#else
void skewedCall(void (*fn)(void*), void* arg, unsigned) { fn(arg); }
void checkSkew(unsigned, const char*) {}
#endif

template <class F>
void runSkewed(unsigned skew, F& body) {
  skewedCall([](void* p) { (*static_cast<F*>(p))(); }, &body, skew);
}

std::string digestOf(Digest& d, const std::string& data) {
  d.update(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  return d.sum();
}

Sha1 sha1On(Sha1Path path) { return Sha1(path); }

struct Vector {
  bool md5;
  const char* piece;  // the input is `piece` taken `repeat` times
  int repeat;
  const char* digest;
};

// RFC 1321 appendix A.5 and the customary million a's; FIPS 180-4 examples and
// RFC 3174 section 7.3.
const Vector kVectors[] = {
    {true, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {true, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {true, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {true, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {true, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
    {true, "a", 1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    {false, "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {false, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {false, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {false, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {false, "0123456701234567012345670123456701234567012345670123456701234567", 10,
     "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
};

void vectors(const std::vector<Sha1Path>& paths, unsigned skew) {
  auto body = [&] {
    checkSkew(skew, "vectors");
    for (const Vector& v : kVectors) {
      std::string input;
      for (int i = 0; i < v.repeat; ++i) input += v.piece;
      const std::string name = std::string(v.md5 ? "MD5 of \"" : "SHA-1 of \"") +
                               std::string(v.piece).substr(0, 16) + "\" x" +
                               std::to_string(v.repeat);
      if (v.md5) {
        Md5 md5;
        if (toHex(digestOf(md5, input)) != v.digest) fail(name);
        continue;
      }
      for (Sha1Path path : paths) {
        Sha1 sha1 = sha1On(path);
        if (toHex(digestOf(sha1, input)) != v.digest)
          fail(name + (path == Sha1Path::Portable ? ", portable" : ", extensions"));
      }
    }
  };
  runSkewed(skew, body);
}

// Each trial: random bytes, fed in random pieces to MD5 and to SHA-1 on
// every path, against one update of the whole.
void randomInputs(const std::vector<Sha1Path>& paths, int trials) {
  std::mt19937 rng(180);
  for (int trial = 0; trial < trials; ++trial) {
    const unsigned skew = 4 * static_cast<unsigned>(trial % 4);
    auto body = [&] {
      checkSkew(skew, "random inputs");
      std::string input(rng() % 2000, '\0');
      for (char& c : input) c = static_cast<char>(rng());

      Md5 md5Whole;
      const std::string md5Expected = digestOf(md5Whole, input);
      Sha1 sha1Whole = sha1On(Sha1Path::Portable);
      const std::string sha1Expected = digestOf(sha1Whole, input);

      Md5 md5;
      std::vector<Sha1> sha1s;
      for (Sha1Path path : paths) sha1s.push_back(sha1On(path));
      std::size_t at = 0;
      while (at < input.size()) {
        const unsigned kind = rng() % 8;
        std::size_t piece = kind == 0 ? 0 : kind == 1 ? rng() % 300 : rng() % 70;
        if (piece > input.size() - at) piece = input.size() - at;
        const auto* p = reinterpret_cast<const unsigned char*>(input.data()) + at;
        md5.update(p, piece);
        for (Sha1& s : sha1s) s.update(p, piece);
        at += piece;
      }

      const std::string name = "trial " + std::to_string(trial) + ", length " +
                               std::to_string(input.size()) + ", skew " + std::to_string(skew);
      if (md5.sum() != md5Expected) fail("MD5 in pieces, " + name);
      for (std::size_t i = 0; i < sha1s.size(); ++i) {
        if (sha1s[i].sum() != sha1Expected)
          fail(std::string(paths[i] == Sha1Path::Portable ? "SHA-1 portable" : "SHA-1 extensions") +
               " in pieces, " + name);
      }
    };
    runSkewed(skew, body);
  }
}

// 512 MiB of one pseudo-random mebibyte over and over, then 100 bytes more.
// The expected digests are those of OpenSSL and of coreutils on the same bytes.
void pastFourGibibits(unsigned skew) {
  auto body = [&] {
    checkSkew(skew, "long message");
    std::mt19937 rng(2024);
    std::vector<unsigned char> chunk(1 << 20);
    for (auto& b : chunk) b = static_cast<unsigned char>(rng());
    Md5 md5;
    Sha1 sha1 = sha1On(Sha1Path::Automatic);
    for (int i = 0; i < 512; ++i) {
      md5.update(chunk.data(), chunk.size());
      sha1.update(chunk.data(), chunk.size());
    }
    md5.update(chunk.data(), 100);
    sha1.update(chunk.data(), 100);
    const std::string md5Sum = toHex(md5.sum());
    if (md5Sum != "e5b8d74e84313ca7943016d50c8f4ba5") fail("MD5 past 2^32 bits: " + md5Sum);
    const std::string sha1Sum = toHex(sha1.sum());
    if (sha1Sum != "1640ececabe5bc31e272d796ef349029b4d84a43")
      fail("SHA-1 past 2^32 bits: " + sha1Sum);
  };
  runSkewed(skew, body);
}

}  // namespace

int main() {
  std::vector<Sha1Path> paths = {Sha1Path::Portable};
  const bool extensions = launcher::sha1ExtensionsSupported();
  if (extensions) paths.push_back(Sha1Path::Extensions);

  for (unsigned skew = 0; skew < 16; skew += 4) vectors(paths, skew);
  randomInputs(paths, 4000);
  pastFourGibibits(12);
  if (failures != 0) {
    std::printf("%d failures\n", failures);
    return 1;
  }
  std::printf(extensions ? "ok\n" : "ok (no SHA extensions here: portable SHA-1 only)\n");
  return 0;
}
