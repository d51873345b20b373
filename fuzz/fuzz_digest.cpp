// MD5 and both SHA-1 block functions, fed in pieces of random sizes, against
// the same digest of the whole input at once and against OpenSSL.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "check.hpp"
#include "md5.hpp"
#include "sha1.hpp"

namespace {

std::string openssl(const EVP_MD* md, const std::vector<unsigned char>& message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  FUZZ_CHECK(EVP_Digest(message.data(), message.size(), out, &size, md, nullptr) == 1);
  return std::string(reinterpret_cast<const char*>(out), size);
}

template <class Make>
void check(Make make, const std::vector<unsigned char>& message, const std::vector<std::size_t>& cuts,
           const std::string& reference) {
  std::unique_ptr<launcher::Digest> whole = make();
  whole->update(message.data(), message.size());
  const std::string once = whole->sum();
  FUZZ_CHECK(once == reference);

  std::unique_ptr<launcher::Digest> pieces = make();
  std::size_t done = 0;
  for (const std::size_t cut : cuts) {
    const std::size_t n = std::min(cut, message.size() - done);
    pieces->update(message.data() + done, n);  // empty pieces included
    done += n;
  }
  pieces->update(message.data() + done, message.size() - done);
  FUZZ_CHECK(pieces->sum() == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Piece sizes first, from a few bytes at the front, so that the message
  // itself can still grow long.
  std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 16));
  for (std::size_t& cut : cuts) cut = input.ConsumeIntegralInRange<std::size_t>(0, 200);
  const std::vector<unsigned char> message = input.ConsumeRemainingBytes<unsigned char>();

  check([] { return std::make_unique<launcher::Md5>(); }, message, cuts, openssl(EVP_md5(), message));
  const std::string sha1 = openssl(EVP_sha1(), message);
  using launcher::Sha1Path;
  check([] { return std::make_unique<launcher::Sha1>(Sha1Path::Portable); }, message, cuts, sha1);
  if (launcher::Sha1::available(Sha1Path::Extensions)) {
    check([] { return std::make_unique<launcher::Sha1>(Sha1Path::Extensions); }, message, cuts, sha1);
  }
  return 0;
}
