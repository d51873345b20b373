#include <gtest/gtest.h>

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
    EXPECT_EQ(key.error().text.find("secret"), std::string::npos) << c.name;
  }
  const KeyFields fields = parseKeyFile("k", "AES/CTR/NoPadding\r\n256\n128\r\nd\n").value();
  EXPECT_EQ(fields.algorithm, "AES/CTR/NoPadding");
  EXPECT_EQ(fields.keysize, "256");
  EXPECT_EQ(fields.ivsize, "128");
  EXPECT_EQ(fields.password, "d");
}

TEST(Hex, DigestsOfTheRightLengthOnly) {
  EXPECT_EQ(fromHex("00ff10Ab", 4, "--md5").value(), std::string("\x00\xff\x10\xab", 4));
  EXPECT_EQ(fromHex("00ff10", 4, "--md5").error().text, "--md5: expected 8 hexadecimal digits, got 6 characters");
  EXPECT_EQ(fromHex("00fg10ab", 4, "--md5").error().text, "--md5: not a hexadecimal digit at position 4");
  EXPECT_EQ(toHex(std::string("\x01\xfe", 2)), "01fe");
}

TEST(SettingsSource, PasswordNeverInTheClearAndSourceIsReproducible) {
  const KeyFields key{"AES/CBC/PKCS5Padding", "128", "128", "5e1d7c3a-90b4"};
  const std::string source = settingsSource(std::string(16, 'm'), std::string(20, 's'), key);
  EXPECT_EQ(source, settingsSource(std::string(16, 'm'), std::string(20, 's'), key));
  EXPECT_EQ(source.find("5e1d7c3a"), std::string::npos);
  EXPECT_NE(source, settingsSource(std::string(16, 'm'), std::string(20, 's'),
                                   KeyFields{"AES/CBC/PKCS5Padding", "128", "128", "5e1d7c3a-90b5"}));
}

}  // namespace
}  // namespace launcher
