/*
 * Tests the path from a key file to generated C source: parsing four text lines into KeyFields,
 * converting digests to and from hex, and writing the fields as masked byte arrays. The source
 * tests read the generated text back through arrayBytes, so they depend on the array names and
 * layout it searches for. They share the constant kKey and pass filler digests of 16 and 20 bytes,
 * the sizes of MD5 and SHA-1. The last test covers the search that decides whether a password is
 * readable in given bytes.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "hex.hpp"
#include "key_file.hpp"
#include "settings_source.hpp"

namespace launcher {
namespace {

TEST(KeyFile, Table) {
  struct Case {
    const char* name;
    std::string content;
    const char* fault;  // nullptr: accepted
  };
  const Case cases[] = {
      {"CR LF endings", "AES/CBC/PKCS5Padding\r\n128\r\n128\r\nsecret\r\n", nullptr},
      {"LF endings", "AES/GCM/NoPadding\n128\n96\nsecret\n", nullptr},
      {"empty fields", "\n\n\n\n", "line 1 (transformation) is empty"},
      {"three lines", "a\nb\nc\n", "has 3 lines, expected 4"},
      {"five lines", "a\nb\nc\nd\ne\n", "has 5 lines, expected 4"},
      {"empty file", "", "has 0 lines, expected 4"},
      {"last line unended", "a\nb\nc\nsecret", "line 4 is not ended by a line feed"},
      {"stray carriage return", "a\nb\r\r\nc\nd\n", "line 2 holds a carriage return"},
  };
  for (const Case& c : cases) {
    const Result<KeyFields> key = parseKeyFile("k.key", c.content);
    if (c.fault == nullptr) {
      EXPECT_TRUE(key.ok()) << c.name;
      continue;
    }
    ASSERT_FALSE(key.ok()) << c.name;
    EXPECT_EQ(key.error().text, std::string("key file k.key: ") + c.fault) << c.name;
    // A parse error must not quote the file's content; the row whose last line is unended puts
    // "secret" in a rejected file to check this.
    EXPECT_EQ(key.error().text.find("secret"), std::string::npos) << c.name;
  }
  const KeyFields fields = parseKeyFile("k", "AES/CTR/NoPadding\r\n256\n128\r\nd\n").value();
  EXPECT_EQ(fields.algorithm, "AES/CTR/NoPadding");
  EXPECT_EQ(fields.keysize, "256");
  EXPECT_EQ(fields.ivsize, "128");
  EXPECT_EQ(fields.password, "d");
}

TEST(Hex, DigestsOfTheRightLengthOnly) {
  // The length 4 is given because the expected bytes begin with a zero, where a plain C string
  // would end. The input also mixes upper and lower case digits.
  EXPECT_EQ(fromHex("00ff10Ab", 4, "--md5").value(), std::string("\x00\xff\x10\xab", 4));
  EXPECT_EQ(fromHex("00ff10", 4, "--md5").error().text, "--md5: expected 8 hexadecimal digits, got 6 characters");
  // Positions count from 1: the g is at index 3 and is reported as position 4.
  EXPECT_EQ(fromHex("00fg10ab", 4, "--md5").error().text, "--md5: not a hexadecimal digit at position 4");
  EXPECT_EQ(toHex(std::string("\x01\xfe", 2)), "01fe");
}

// The bytes of the array called name in a generated source, as the image
// stores them.
std::string arrayBytes(const std::string& source, const std::string& name) {
  // The brackets belong to the search text so that "passwordMask" cannot match the start of
  // "passwordMasked".
  const std::string start = "const unsigned char " + name + "[] = {";
  const std::size_t at = source.find(start);
  if (at == std::string::npos) return "<no array " + name + ">";
  const std::size_t end = source.find('}', at);
  std::string bytes;
  std::istringstream numbers(source.substr(at + start.size(), end - at - start.size()));
  for (std::string number; std::getline(numbers, number, ',');) {
    // A comma after the last number leaves a piece of only blanks or a newline, on which std::stoi
    // would throw.
    if (number.find_first_not_of(" \n") == std::string::npos) continue;
    bytes.push_back(static_cast<char>(std::stoi(number)));
  }
  return bytes;
}

const KeyFields kKey{"AES/CBC/PKCS5Padding", "128", "128", "5e1d7c3a-90b4"};

TEST(SettingsSource, StoredFieldsUnmaskToTheKeyAndHideThePassword) {
  const std::string source = settingsSource(std::string(16, 'm'), std::string(20, 's'), kKey).value();
  // Gathers the bytes of all the arrays read here, digests first, for the password search at the
  // end.
  std::string stored = arrayBytes(source, "md5Bytes") + arrayBytes(source, "sha1Bytes");
  const std::pair<const char*, const std::string*> fields[] = {
      {"algorithm", &kKey.algorithm}, {"keysize", &kKey.keysize}, {"ivsize", &kKey.ivsize}, {"password", &kKey.password}};
  for (const auto& [name, value] : fields) {
    const std::string masked = arrayBytes(source, std::string(name) + "Masked");
    const std::string mask = arrayBytes(source, std::string(name) + "Mask");
    // Both sizes are asserted before the loop below, which indexes mask by masked's length.
    ASSERT_EQ(masked.size(), value->size()) << name;
    ASSERT_EQ(mask.size(), value->size()) << name;
    std::string plain;
    // XOR with the same mask byte restores the original, since (p ^ m) ^ m = p.
    for (std::size_t i = 0; i < masked.size(); ++i) plain.push_back(static_cast<char>(masked[i] ^ mask[i]));
    // Compared as a truth value: a failure must not print the password.
    EXPECT_TRUE(plain == *value) << name << " does not unmask to the key file's field";
    stored += masked + mask;
  }
  EXPECT_FALSE(containsInEitherEncoding(stored, kKey.password)) << "the password is among the stored bytes";
}

TEST(SettingsSource, ReproducibleAndDependentOnThePassword) {
  const std::string source = settingsSource(std::string(16, 'm'), std::string(20, 's'), kKey).value();
  EXPECT_EQ(source, settingsSource(std::string(16, 'm'), std::string(20, 's'), kKey).value());
  // Only the password's last character differs, 4 against 5, and that alone must change the
  // source.
  EXPECT_NE(source, settingsSource(std::string(16, 'm'), std::string(20, 's'),
                                   KeyFields{"AES/CBC/PKCS5Padding", "128", "128", "5e1d7c3a-90b5"})
                        .value());
}

TEST(SettingsSource, AMaskThatHidesNothingIsRefused) {
  // XOR with 0 leaves a byte as it is, so with this mask source the masked password equals the
  // password on every try, and an error must come back instead of source text.
  const auto zero = [](std::uint64_t&) -> unsigned char { return 0; };
  const Result<std::string> source = settingsSource(std::string(16, 'm'), std::string(20, 's'), kKey, zero);
  ASSERT_FALSE(source.ok());
  EXPECT_EQ(source.error().text, "cannot mask the key: every mask tried leaves the password in the clear");
}

TEST(ContainsInEitherEncoding, BytesAndUtf16) {
  struct Case {
    std::string haystack;
    bool found;
  };
  // UTF-16 here is little-endian: "pw" is p 0 w 0, as in the second row. The last row has p 0 0 w,
  // the second unit's bytes swapped, and must not match. Rows with zero bytes give their length,
  // 8, or the string would be cut at the first zero.
  const Case cases[] = {
      {"..pw..", true},
      {std::string("..p\0w\0..", 8), true},
      {"..p.w..", false},
      {std::string("..p\0\0w..", 8), false},
  };
  for (const Case& c : cases) EXPECT_EQ(containsInEitherEncoding(c.haystack, "pw"), c.found) << c.haystack;
  // An empty text counts as not found, unlike std::string::find, which would report a match at
  // position 0.
  EXPECT_FALSE(containsInEitherEncoding("anything", ""));
}

}  // namespace
}  // namespace launcher
