// Throughput of our MD5 and SHA-1 beside OpenSSL's on the same buffers: one
// that stays in cache (64 KiB) and one that does not (64 MiB). SHA-1 runs
// on the block function this processor gets, and on the portable one, which
// is what processors without the SHA extensions get.
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "md5.hpp"
#include "sha1.hpp"

namespace {

const std::vector<unsigned char>& buffer(std::size_t size) {
  static const std::vector<unsigned char> data = [] {
    std::vector<unsigned char> d(std::size_t{64} << 20);
    std::mt19937 rng(1);
    for (auto& b : d) b = static_cast<unsigned char>(rng());
    return d;
  }();
  (void)size;
  return data;
}

template <class D>
D make(launcher::Sha1Path path) {
  if constexpr (std::is_same_v<D, launcher::Sha1>) {
    return D(path);
  } else {
    (void)path;
    return D();
  }
}

template <class D>
void ours(benchmark::State& state, launcher::Sha1Path path) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const unsigned char* data = buffer(size).data();
  if (!launcher::Sha1::available(path)) {
    state.SkipWithError("no SHA extensions here");
    return;
  }
  for (auto _ : state) {
    D digest = make<D>(path);
    digest.update(data, size);
    std::string sum = digest.sum();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

void openssl(benchmark::State& state, const EVP_MD* (*md)()) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const unsigned char* data = buffer(size).data();
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  for (auto _ : state) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outSize = 0;
    EVP_DigestInit_ex(context.get(), md(), nullptr);
    EVP_DigestUpdate(context.get(), data, size);
    EVP_DigestFinal_ex(context.get(), out, &outSize);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

void md5(benchmark::State& state) { ours<launcher::Md5>(state, launcher::Sha1Path::Automatic); }
void sha1(benchmark::State& state) { ours<launcher::Sha1>(state, launcher::Sha1Path::Automatic); }
void sha1Portable(benchmark::State& state) {
  ours<launcher::Sha1>(state, launcher::Sha1Path::Portable);
}

void sizes(benchmark::internal::Benchmark* b) { b->Arg(64 << 10)->Arg(64 << 20); }

// Ours and OpenSSL's one after the other, so that both see the same state of
// the machine as nearly as may be.
BENCHMARK(md5)->Apply(sizes);
BENCHMARK_CAPTURE(openssl, md5, EVP_md5)->Apply(sizes);
BENCHMARK(sha1)->Apply(sizes);
BENCHMARK_CAPTURE(openssl, sha1, EVP_sha1)->Apply(sizes);
BENCHMARK(sha1Portable)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
