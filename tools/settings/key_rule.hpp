// What the four key fields may hold: an allow-list of transformations (AES
// with CBC/PKCS5Padding, CTR/NoPadding or GCM/NoPadding), their key and IV
// sizes, and a non-empty UTF-8 password of at most 1024 bytes. The archive's
// loader and packer apply the same rule
// (java/loader/src/vrelrt/loader/KeyRule.java) in the same words, so a key
// file the build takes is one the archive takes; tests/key_rules.txt holds
// the cases all of them must agree on.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

enum class KeyFault {
  none,
  transformationEmpty,
  byteOrderMark,
  notThreeParts,
  noIv,
  smallBlock,
  unknownCipher,
  bareAlgorithm,
  ecb,
  cbcWithoutPadding,
  cbcPadding,
  ctrPadding,
  gcmPadding,
  unknownMode,
  keySizeSyntax,
  keyTooShort,
  aesKeySize,
  ivSizeSyntax,
  cbcIvSize,
  ctrIvSize,
  gcmIvSize,
  passwordNotUtf8,
  passwordEmpty,
  passwordTooLong,
  last = passwordTooLong,
};

// The first rule the fields break, in line order.
KeyFault checkKeyFields(std::string_view transformation, std::string_view keySize, std::string_view ivSize,
                        std::string_view password);

// The refusal as the user reads it: the line and the rule, never the field.
std::string keyFaultText(KeyFault fault);

}  // namespace launcher
