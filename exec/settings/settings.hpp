// What one shipment's launcher is given: the archive's digests and the key
// fields, as the launch sequence takes them. They come from the settings
// record (record.hpp), which the packer fills in.
#pragma once

#include <cstddef>
#include <string_view>

namespace launcher {

// A field kept masked in the image, so that it never appears in the clear
// among the executable's bytes: the text is masked[i] ^ mask[i].
struct MaskedText {
  const unsigned char* masked = nullptr;
  const unsigned char* mask = nullptr;
  std::size_t size = 0;
};

// The archive's expected digests, as raw bytes.
struct Vrel {
  std::string_view md5;
  std::string_view sha1;
};

// The decryption parameters the child receives on its standard input.
struct VrelKey {
  MaskedText algorithm;
  MaskedText keysize;
  MaskedText ivsize;
  MaskedText password;
};

}  // namespace launcher
