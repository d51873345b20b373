// Key records and the built-in settings, as the tests expect them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "digest.hpp"
#include "facts.hpp"
#include "settings/settings.hpp"

namespace launcher::testing {

// Owns the bytes a VrelKey points at: each field masked with a mask of its
// own, none of whose bytes is zero.
class MaskedKey {
 public:
  MaskedKey(std::string algorithm, std::string keysize, std::string ivsize, std::string password)
      : fields_{std::move(algorithm), std::move(keysize), std::move(ivsize), std::move(password)} {
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      for (std::size_t i = 0; i < fields_[f].size(); ++i) {
        const auto m = static_cast<unsigned char>(0x80 | (37 * i + 11 * f + 5));
        masks_[f].push_back(static_cast<char>(m));
        masked_[f].push_back(static_cast<char>(static_cast<unsigned char>(fields_[f][i]) ^ m));
      }
    }
  }

  VrelKey record() const {
    const auto text = [&](std::size_t f) {
      return MaskedText{reinterpret_cast<const unsigned char*>(masked_[f].data()),
                        reinterpret_cast<const unsigned char*>(masks_[f].data()), fields_[f].size()};
    };
    return {text(0), text(1), text(2), text(3)};
  }

  // The block the child must receive: each field and CR LF.
  std::string block() const {
    return fields_[0] + "\r\n" + fields_[1] + "\r\n" + fields_[2] + "\r\n" + fields_[3] + "\r\n";
  }

 private:
  std::array<std::string, 4> fields_;
  std::array<std::string, 4> masks_;
  std::array<std::string, 4> masked_;
};

// The sum of bytes through a fresh digest.
inline std::string digestOf(Digest&& digest, const std::string& bytes) {
  digest.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest.sum();
}

inline const std::string kSamplePassword = "5e1d7c3a-90b4";

inline MaskedKey sampleKey() { return MaskedKey("AES/CBC/PKCS5Padding", "128", "128", kSamplePassword); }

// The built-in settings as this test suite expects them: from facts.txt, the
// one home the launcher's own constants are made from too, assembled here.
inline const std::string kArchiveName = std::string(facts::kArchiveName);
inline const std::string kArchivePath = "C:\\app\\" + kArchiveName;
inline std::vector<std::string> expectedLaunchArgs() {
  std::vector<std::string> args = {"-", std::string(facts::kRuntime)};
  for (std::string_view option : facts::kRuntimeOptions) args.emplace_back(option);
  args.insert(args.end(), {"-jar", kArchiveName});
  return args;
}
inline const std::vector<std::string> kLaunchArgs = expectedLaunchArgs();
inline std::string expectedCommandLine() {
  std::string line;
  for (std::size_t i = 1; i < kLaunchArgs.size(); ++i) line += (i > 1 ? " " : "") + kLaunchArgs[i];
  return line;
}
inline const std::string kCommandLine = expectedCommandLine();

}  // namespace launcher::testing
