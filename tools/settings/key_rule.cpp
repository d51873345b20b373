/*
 * Decides whether four fields describe an accepted AES setup, and words the refusal if not. The
 * checks follow the field order and stop at the first fault, so a later bad field stays unreported
 * until the earlier ones are right. Judging the transformation also yields the mode, which picks
 * the rule for the IV size further on. Both sizes go through one parser, whose -1 has to be tested
 * before the value is compared with anything.
 */
#include "key_rule.hpp"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace launcher {
namespace {

// Far above any real cipher, low enough that derivation stays trivial.
constexpr int kMaxBits = 4096;
constexpr int kAesBlockBits = 128;
constexpr int kGcmMinIvBits = 96;
// Far above any real password, and so far under the loader's 64 KiB key
// block that the four lines always fit it.
constexpr std::size_t kMaxPasswordBytes = 1024;

enum class Mode { cbc, ctr, gcm };

// The mode counts only when fault is none; a refusal fills it with cbc merely to have a value.
struct Transformation {
  KeyFault fault;
  Mode mode;
};

// Lower-cased parts between slashes, empty ones kept; a byte outside ASCII
// becomes '?', so such a part matches no name.
std::vector<std::string> lowerParts(std::string_view field) {
  // Starting from one empty part makes n slashes give n + 1 parts: "AES" gives 1, and "AES//"
  // gives 3, the last two empty.
  std::vector<std::string> parts(1);
  for (const char c : field) {
    if (c == '/') {
      parts.emplace_back();
    } else if (c >= 'A' && c <= 'Z') {
      // Plain arithmetic instead of tolower, so the result does not depend on the locale.
      parts.back() += static_cast<char>(c - 'A' + 'a');
    } else {
      // Without the cast, a byte such as 0xc3 would be negative where char is signed and would
      // pass as ASCII.
      parts.back() += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    }
  }
  return parts;
}

bool isAnyOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// The order of the tests decides which fault is told: the cipher is judged before a missing mode,
// so "DES" is refused for its small block and "AES" for being a bare name.
Transformation transformation(std::string_view field) {
  const auto refuse = [](KeyFault fault) { return Transformation{fault, Mode::cbc}; };
  if (field.empty()) return refuse(KeyFault::transformationEmpty);
  if (field.substr(0, 3) == "\xef\xbb\xbf") return refuse(KeyFault::byteOrderMark);
  const std::vector<std::string> parts = lowerParts(field);
  // Refuses "AES/CBC" with its 2 parts. Once the single part is refused as well, parts[1] and
  // parts[2] are sure to exist.
  if (parts.size() != 1 && parts.size() != 3) return refuse(KeyFault::notThreeParts);
  const std::string& algorithm = parts[0];
  if (isAnyOf(algorithm, {"rc4", "arcfour", "arc4"})) return refuse(KeyFault::noIv);
  if (isAnyOf(algorithm, {"des", "desede", "tripledes", "blowfish", "rc2", "idea", "cast5"})) {
    return refuse(KeyFault::smallBlock);
  }
  if (algorithm != "aes") return refuse(KeyFault::unknownCipher);
  if (parts.size() == 1) return refuse(KeyFault::bareAlgorithm);
  const std::string& mode = parts[1];
  const std::string& padding = parts[2];
  if (mode == "ecb") return refuse(KeyFault::ecb);
  if (mode == "cbc") {
    if (padding == "nopadding") return refuse(KeyFault::cbcWithoutPadding);
    if (padding != "pkcs5padding") return refuse(KeyFault::cbcPadding);
    return {KeyFault::none, Mode::cbc};
  }
  if (mode == "ctr") return padding == "nopadding" ? Transformation{KeyFault::none, Mode::ctr} : refuse(KeyFault::ctrPadding);
  if (mode == "gcm") return padding == "nopadding" ? Transformation{KeyFault::none, Mode::gcm} : refuse(KeyFault::gcmPadding);
  return refuse(KeyFault::unknownMode);
}

// A whole number of bytes, in bits, as 1 to 4 decimal digits; -1 otherwise.
int bits(std::string_view field) {
  // Four digits keep the value at 9999 or less, so the int cannot overflow. Leading zeros count as
  // digits: "0128" gives 128, "00128" is refused.
  if (field.empty() || field.size() > 4) return -1;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  // 129 fails on the remainder and 4104 on the limit. 0 passes, and is left to the callers' own
  // minimums.
  return value % 8 == 0 && value <= kMaxBits ? value : -1;
}

// Well-formed UTF-8 as Unicode defines it (no overlong forms, surrogates or
// code points past U+10FFFF), which is what Java's strict decoder accepts.
bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
    const std::uint8_t lead = byte(i);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      // Leads 0xc0 and 0xc1 are left out because they could only start overlong forms of ASCII.
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      // After 0xe0 a second byte under 0xa0 would be overlong, and after 0xed one above 0x9f would
      // be a surrogate.
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      // The same idea for four bytes: 0xf0 needs 0x90 or more to reach U+10000, and 0xf4 must stop
      // at 0x8f to stay within U+10FFFF.
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    // The length test must stay first, as it keeps the reads within the text: 0xe2 0x82 at the
    // very end has 2 bytes of 3 and is refused there.
    if (text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) return false;
    for (std::size_t k = 2; k < length; ++k) {
      if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

KeyFault checkKeyFields(std::string_view transformationField, std::string_view keySize, std::string_view ivSize,
                        std::string_view password) {
  const Transformation cipher = transformation(transformationField);
  if (cipher.fault != KeyFault::none) return cipher.fault;
  const int keyBits = bits(keySize);
  if (keyBits < 0) return KeyFault::keySizeSyntax;
  // 120 is well formed but too short, while 160 gets past this line and fails the AES sizes below.
  if (keyBits < 128) return KeyFault::keyTooShort;
  if (keyBits != 128 && keyBits != 192 && keyBits != 256) return KeyFault::aesKeySize;
  const int ivBits = bits(ivSize);
  if (ivBits < 0) return KeyFault::ivSizeSyntax;
  // There is no default, so a mode added without a case here would pass with its IV size
  // unchecked.
  switch (cipher.mode) {
    case Mode::cbc:
      if (ivBits != kAesBlockBits) return KeyFault::cbcIvSize;
      break;
    case Mode::ctr:
      if (ivBits != kAesBlockBits) return KeyFault::ctrIvSize;
      break;
    case Mode::gcm:
      // Only a minimum: the upper end is the limit in bits(), so 96 to 4096 in steps of 8 are
      // accepted.
      if (ivBits < kGcmMinIvBits) return KeyFault::gcmIvSize;
      break;
  }
  if (password.empty()) return KeyFault::passwordEmpty;
  // Counts bytes, not characters: 512 letters of two bytes each just fit. Testing this first also
  // bounds the UTF-8 scan.
  if (password.size() > kMaxPasswordBytes) return KeyFault::passwordTooLong;
  if (!isUtf8(password)) return KeyFault::passwordNotUtf8;
  return KeyFault::none;
}

std::string keyFaultText(KeyFault fault) {
  const std::string transformation = "line 1 (transformation)";
  const std::string accepted = "AES/CBC/PKCS5Padding, AES/CTR/NoPadding or AES/GCM/NoPadding";
  // The limit here follows its constant, but the 96 and 128 in the texts below are typed out and
  // must be changed together with the checks.
  const std::string sizeSyntax = " must be a whole number of bytes in bits, at most " + std::to_string(kMaxBits);
  switch (fault) {
    case KeyFault::none: return "";
    case KeyFault::transformationEmpty: return transformation + " is empty";
    case KeyFault::byteOrderMark: return "line 1 starts with a UTF-8 byte-order mark";
    case KeyFault::notThreeParts: return transformation + " is not ALGORITHM/MODE/PADDING";
    case KeyFault::noIv: return transformation + ": a stream cipher without an IV gives every entry the same keystream";
    case KeyFault::smallBlock: return transformation + ": a cipher with 64-bit blocks is too weak for an archive";
    case KeyFault::unknownCipher: return transformation + ": not an accepted cipher (" + accepted + ")";
    case KeyFault::bareAlgorithm:
      return transformation + ": a bare algorithm name means ECB, which encrypts equal blocks alike";
    case KeyFault::ecb: return transformation + ": ECB encrypts equal blocks alike";
    case KeyFault::cbcWithoutPadding:
      return transformation + ": CBC without padding cannot take entries of every length";
    case KeyFault::cbcPadding: return transformation + ": CBC takes PKCS5Padding";
    case KeyFault::ctrPadding: return transformation + ": CTR takes NoPadding";
    case KeyFault::gcmPadding: return transformation + ": GCM takes NoPadding";
    case KeyFault::unknownMode: return transformation + ": not an accepted mode (" + accepted + ")";
    case KeyFault::keySizeSyntax: return "line 2 (key size)" + sizeSyntax;
    case KeyFault::keyTooShort: return "line 2 (key size): keys under 128 bits are too short";
    case KeyFault::aesKeySize: return "line 2 (key size): AES takes 128, 192 or 256 bits";
    case KeyFault::ivSizeSyntax: return "line 3 (IV size)" + sizeSyntax;
    case KeyFault::cbcIvSize: return "line 3 (IV size): CBC needs an IV of 128 bits, its block size";
    case KeyFault::ctrIvSize: return "line 3 (IV size): CTR needs an IV of 128 bits, its block size";
    case KeyFault::gcmIvSize: return "line 3 (IV size): GCM needs an IV of at least 96 bits";
    case KeyFault::passwordNotUtf8: return "line 4 is not valid UTF-8";
    case KeyFault::passwordEmpty: return "line 4 (password) is empty";
    case KeyFault::passwordTooLong:
      return "line 4 (password) is longer than " + std::to_string(kMaxPasswordBytes) + " bytes";
  }
  // A fault without a case above would end here with the same empty text as none, leaving the
  // refusal without a reason.
  return "";
}

}  // namespace launcher
