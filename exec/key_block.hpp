// The key block: the four key fields unmasked from the settings record and
// composed into the lines the child reads on its standard input. The block
// is called key from here to the copier, which wipes it.
#pragma once

#include <string>

#include "settings/settings.hpp"

namespace launcher {

// The key record's fields in the clear, wiped when the object goes. Not
// copyable, so that no copy escapes the wipe.
struct KeyText {
  std::string algorithm;
  std::string keysize;
  std::string ivsize;
  std::string password;

  KeyText() = default;
  KeyText(const KeyText&) = delete;
  KeyText& operator=(const KeyText&) = delete;
  ~KeyText();
  void wipe();
};

// The fields are written in place, so that no plain copy is left elsewhere.
void revealText(const MaskedText& text, std::string& plain);
void revealKey(const VrelKey& record, KeyText& fields);
// Each field followed by CR LF, in record order, into one buffer reserved
// whole beforehand, so that no outgrown copy is freed unwiped.
void composeKey(const KeyText& fields, std::string& key);

}  // namespace launcher
