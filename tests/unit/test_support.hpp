// Plain key records and the sample settings for tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "digest.hpp"
#include "settings/settings.hpp"

namespace launcher::testing {

// Owns the bytes a VrelKey points at, with an all-zero mask.
class PlainKey {
 public:
  PlainKey(std::string algorithm, std::string keysize, std::string ivsize, std::string password)
      : fields_{std::move(algorithm), std::move(keysize), std::move(ivsize), std::move(password)},
        zeros_(fields_[0].size() + fields_[1].size() + fields_[2].size() + fields_[3].size() + 1, '\0') {}

  VrelKey record() const {
    const auto text = [&](const std::string& field) {
      return MaskedText{reinterpret_cast<const unsigned char*>(field.data()),
                        reinterpret_cast<const unsigned char*>(zeros_.data()), field.size()};
    };
    return {text(fields_[0]), text(fields_[1]), text(fields_[2]), text(fields_[3])};
  }

 private:
  std::array<std::string, 4> fields_;
  std::string zeros_;
};

// The sum of bytes through a fresh digest.
inline std::string digestOf(Digest&& digest, const std::string& bytes) {
  digest.update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return digest.sum();
}

inline const std::string kSamplePassword = "5e1d7c3a-90b4";

inline PlainKey sampleKey() { return PlainKey("AES/CBC/PKCS5Padding", "128", "128", kSamplePassword); }

inline const std::vector<std::string> kLaunchArgs = {
    "-", "jre\\bin\\java", "-Xmx800m", "-XX:NewRatio=1", "-XX:+DisableAttachMechanism", "-jar", "pelorand-print.vrel"};

}  // namespace launcher::testing
