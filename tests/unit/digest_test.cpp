// MD5 and both SHA-1 block functions, against the published vectors and
// against OpenSSL on every length up to a few blocks and on random ways of
// cutting the input into update() calls.
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hex.hpp"
#include "md5.hpp"
#include "sha1.hpp"

namespace launcher {
namespace {

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

std::string openssl(const EVP_MD* md, const std::vector<unsigned char>& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(EVP_Digest(data.data(), data.size(), out, &size, md, nullptr), 1);
  return std::string(reinterpret_cast<const char*>(out), size);
}

std::vector<unsigned char> randomBytes(std::mt19937& rng, std::size_t size) {
  std::vector<unsigned char> data(size);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  return data;
}

enum class Algorithm { Md5, Sha1 };

// One way of computing a digest: MD5, or SHA-1 on one of its block functions.
struct Subject {
  const char* name;
  Algorithm algorithm;
  Sha1Path path;  // Automatic for MD5
};

const Subject kSubjects[] = {
    {"Md5", Algorithm::Md5, Sha1Path::Automatic},
    {"Sha1Portable", Algorithm::Sha1, Sha1Path::Portable},
    {"Sha1Extensions", Algorithm::Sha1, Sha1Path::Extensions},
};

class DigestTest : public ::testing::TestWithParam<Subject> {
 protected:
  void SetUp() override {
    if (GetParam().algorithm == Algorithm::Sha1 && !Sha1::available(GetParam().path)) {
      GTEST_SKIP() << "this processor has no SHA extensions";
    }
  }

  std::unique_ptr<Digest> make() const {
    if (GetParam().algorithm == Algorithm::Md5) return std::make_unique<Md5>();
    auto sha1 = std::make_unique<Sha1>(GetParam().path);
    EXPECT_EQ(sha1->path(), GetParam().path);
    return sha1;
  }
  const EVP_MD* reference() const {
    return GetParam().algorithm == Algorithm::Md5 ? EVP_md5() : EVP_sha1();
  }
};

struct Vector {
  Algorithm algorithm;
  std::string piece;  // the input is `piece` taken `repeat` times
  int repeat;
  const char* digest;
};

// RFC 1321 appendix A.5 and the customary million a's; FIPS 180-4 examples and
// RFC 3174 section 7.3.
const Vector kVectors[] = {
    {Algorithm::Md5, "", 1, "d41d8cd98f00b204e9800998ecf8427e"},
    {Algorithm::Md5, "a", 1, "0cc175b9c0f1b6a831c399e269772661"},
    {Algorithm::Md5, "abc", 1, "900150983cd24fb0d6963f7d28e17f72"},
    {Algorithm::Md5, "message digest", 1, "f96b697d7cb7938d525a2f31aaf161d0"},
    {Algorithm::Md5, "abcdefghijklmnopqrstuvwxyz", 1, "c3fcd3d76192e4007dfb496cca67e13b"},
    {Algorithm::Md5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 1,
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {Algorithm::Md5, "1234567890", 8, "57edf4a22be3c955ac49da2e2107b67a"},
    {Algorithm::Md5, "a", 1000000, "7707d6ae4e027c70eea2a935c2296f21"},
    {Algorithm::Sha1, "", 1, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {Algorithm::Sha1, "abc", 1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {Algorithm::Sha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {Algorithm::Sha1, "a", 1000000, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {Algorithm::Sha1, "0123456701234567012345670123456701234567012345670123456701234567", 10,
     "dea356a2cddd90c7a7ecedc5ebb563934f460452"},
};

TEST_P(DigestTest, PublishedVectors) {
  for (const Vector& v : kVectors) {
    if (v.algorithm != GetParam().algorithm) continue;
    std::string name = v.piece.substr(0, 16);
    name += " x" + std::to_string(v.repeat);

    // Once as the pieces were given, once as a single call.
    auto pieces = make();
    std::string whole;
    for (int i = 0; i < v.repeat; ++i) {
      pieces->update(bytes(v.piece), v.piece.size());
      whole += v.piece;
    }
    EXPECT_EQ(toHex(pieces->sum()), v.digest) << name << " in pieces";

    auto once = make();
    once->update(bytes(whole), whole.size());
    EXPECT_EQ(toHex(once->sum()), v.digest) << name << " at once";
  }
}

// Every place the padding can fall: the length byte straddling a block end,
// the 0x80 landing last in a block, and so on.
TEST_P(DigestTest, EveryLengthToFiveBlocksMatchesOpenSsl) {
  std::mt19937 rng(1321);
  const std::vector<unsigned char> data = randomBytes(rng, 320);
  for (std::size_t size = 0; size <= data.size(); ++size) {
    const std::vector<unsigned char> input(data.begin(), data.begin() + size);
    auto digest = make();
    digest->update(input.data(), input.size());
    ASSERT_EQ(toHex(digest->sum()), toHex(openssl(reference(), input))) << "length " << size;
  }
}

TEST_P(DigestTest, RandomChunkingsMatchOpenSsl) {
  std::mt19937 rng(3174);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t size = rng() % 1200;
    const std::vector<unsigned char> input = randomBytes(rng, size);
    // Mostly short pieces, so that partial blocks meet in every arrangement,
    // with now and then an empty one or one spanning several blocks.
    auto digest = make();
    std::size_t at = 0;
    while (at < size) {
      const unsigned kind = rng() % 8;
      std::size_t piece = kind == 0 ? 0 : kind == 1 ? rng() % 300 : rng() % 70;
      if (piece > size - at) piece = size - at;
      digest->update(input.data() + at, piece);
      at += piece;
    }
    const std::string expected = toHex(openssl(reference(), input));
    ASSERT_EQ(toHex(digest->sum()), expected) << "trial " << trial << ", length " << size;
    ASSERT_EQ(toHex(digest->sum()), expected) << "second sum, trial " << trial;
  }
}

TEST_P(DigestTest, EmptyUpdateWithNullData) {
  auto digest = make();
  digest->update(nullptr, 0);
  EXPECT_EQ(toHex(digest->sum()), toHex(openssl(reference(), {})));
}

INSTANTIATE_TEST_SUITE_P(All, DigestTest, ::testing::ValuesIn(kSubjects),
                         [](const auto& info) { return std::string(info.param.name); });

// Past 512 MiB the bit count no longer fits in 32 bits. The input is one
// pseudo-random mebibyte 512 times, then its first 100 bytes; the digests are
// those of OpenSSL and of coreutils on the same bytes.
TEST(DigestLength, BitCountPastThirtyTwoBits) {
  std::mt19937 rng(2024);
  const std::vector<unsigned char> chunk = randomBytes(rng, 1 << 20);
  Md5 md5;
  Sha1 sha1;
  for (int i = 0; i < 512; ++i) {
    md5.update(chunk.data(), chunk.size());
    sha1.update(chunk.data(), chunk.size());
  }
  md5.update(chunk.data(), 100);
  sha1.update(chunk.data(), 100);
  EXPECT_EQ(toHex(md5.sum()), "e5b8d74e84313ca7943016d50c8f4ba5");
  EXPECT_EQ(toHex(sha1.sum()), "1640ececabe5bc31e272d796ef349029b4d84a43");
}

TEST(Sha1PathTest, EachObjectKeepsTheBlockFunctionItWasGiven) {
  const Sha1Path fastest = sha1ExtensionsSupported() ? Sha1Path::Extensions : Sha1Path::Portable;
  const Sha1 portable(Sha1Path::Portable);
  const Sha1 automatic;
  EXPECT_EQ(portable.path(), Sha1Path::Portable);
  EXPECT_EQ(automatic.path(), fastest);
  EXPECT_TRUE(Sha1::available(Sha1Path::Portable));
  EXPECT_TRUE(Sha1::available(Sha1Path::Automatic));
  EXPECT_EQ(Sha1::available(Sha1Path::Extensions), sha1ExtensionsSupported());
}

}  // namespace
}  // namespace launcher
