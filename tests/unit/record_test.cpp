// The settings record as the launcher reads it: the template's, one filled
// here as the packer fills it, and damaged ones.
#include <gtest/gtest.h>

#include <cstring>

#include "fake_os.hpp"
#include "key_block.hpp"
#include "launch.hpp"
#include "md5.hpp"
#include "settings/record.hpp"
#include "sha1.hpp"
#include "test_support.hpp"

namespace launcher {
namespace {

using testing::FakeOs;
using testing::digestOf;

const std::string kArchive = "encrypted archive bytes";
const std::size_t kCapacities[kFieldCount] = {16, 20, 20, 4, 4, 1024};

std::size_t number(const unsigned char (&at)[2]) { return static_cast<std::size_t>(at[0] | at[1] << 8); }

template <std::size_t N>
void fillMasked(MaskedBytes<N>& field, const std::string& text, unsigned char seed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    field.mask[i] = static_cast<unsigned char>(seed + 29 * i) | 0x80;
    field.masked[i] = static_cast<unsigned char>(text[i]) ^ field.mask[i];
  }
}

// The template's record with the archive's digests and the sample key, as
// the packer leaves it.
SettingsRecord filledRecord(const std::string& md5, const std::string& sha1) {
  SettingsRecord record = templateRecord();
  const std::string fields[] = {"AES/CBC/PKCS5Padding", "128", "128", testing::kSamplePassword};
  std::memcpy(record.md5, md5.data(), md5.size());
  std::memcpy(record.sha1, sha1.data(), sha1.size());
  fillMasked(record.algorithm, fields[0], 3);
  fillMasked(record.keysize, fields[1], 5);
  fillMasked(record.ivsize, fields[2], 7);
  fillMasked(record.password, fields[3], 11);
  const std::size_t sizes[kFieldCount] = {md5.size(), sha1.size(), fields[0].size(), fields[1].size(),
                                          fields[2].size(), fields[3].size()};
  for (std::size_t f = 0; f < kFieldCount; ++f) putNumber(record.sizes[f], sizes[f]);
  return record;
}

std::string keyOf(const Settings& settings) {
  KeyText fields;
  revealKey(settings.vrelKey, fields);
  std::string key;
  composeKey(fields, key);
  return key;
}

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    os.addFile(testing::kArchiveName, kArchive);
    os.addFile("jre\\bin\\java.exe", "MZ");
  }
  Status launchWith(const SettingsRecord& record) {
    const Settings settings = readRecord(record);
    return launch(os, testing::kLaunchArgs, settings.vrel, settings.vrelKey);
  }

  FakeOs os;
  const std::string md5 = digestOf(Md5(), kArchive);
  const std::string sha1 = digestOf(Sha1(), kArchive);
};

TEST_F(Record, TheTemplateDescribesItselfAndHoldsNoValue) {
  const SettingsRecord record = templateRecord();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.marker), 16),
            std::string("\x89VREL-RECORD\r\n\x1a\n", 16));
  EXPECT_EQ(number(record.version), 1u);
  EXPECT_EQ(number(record.recordSize), sizeof(SettingsRecord));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.archiveName), number(record.archiveNameSize)),
            testing::kArchiveName);
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    EXPECT_EQ(number(record.capacities[f]), kCapacities[f]) << "field " << f;
    EXPECT_EQ(number(record.sizes[f]), 0u) << "field " << f;
  }
}

TEST_F(Record, AnUnfilledRecordRefusesEveryArchive) {
  const Status status = launchWith(templateRecord());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().text, "invalid jar with MD5");
  EXPECT_TRUE(os.createdProcesses().empty());
}

TEST_F(Record, AFilledRecordGivesTheDigestsAndTheKey) {
  const SettingsRecord record = filledRecord(md5, sha1);
  const Settings settings = readRecord(record);
  EXPECT_EQ(settings.vrel.md5, md5);
  EXPECT_EQ(settings.vrel.sha1, sha1);
  EXPECT_TRUE(keyOf(settings) == testing::sampleKey().block());
  ASSERT_TRUE(launchWith(record).ok());
  EXPECT_TRUE(os.childInput() == testing::sampleKey().block());
}

// A size past its capacity would have the launcher read beyond the record:
// the whole record is then read as empty, and refuses the archive.
TEST_F(Record, ASizePastItsCapacityEmptiesTheRecord) {
  struct Case {
    const char* name;
    RecordField field;
    std::size_t size;
    bool empty;
  };
  const Case cases[] = {
      {"md5 at its capacity", kMd5, 16, false},
      {"md5 one past", kMd5, 17, true},
      {"sha1 one past", kSha1, 21, true},
      {"algorithm one past", kAlgorithm, 21, true},
      {"keysize one past", kKeysize, 5, true},
      {"ivsize one past", kIvsize, 5, true},
      {"password at its capacity", kPassword, 1024, false},
      {"password one past", kPassword, 1025, true},
      {"password at the largest number", kPassword, 0xffff, true},
      {"ivsize past the low byte", kIvsize, 0x104, true},
  };
  for (const Case& c : cases) {
    SettingsRecord record = filledRecord(md5, sha1);
    putNumber(record.sizes[c.field], c.size);
    const Settings settings = readRecord(record);
    const std::size_t sizes[kFieldCount] = {settings.vrel.md5.size(),     settings.vrel.sha1.size(),
                                            settings.vrelKey.algorithm.size, settings.vrelKey.keysize.size,
                                            settings.vrelKey.ivsize.size, settings.vrelKey.password.size};
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      const std::size_t expected = c.empty ? 0 : f == c.field ? c.size : number(record.sizes[f]);
      EXPECT_EQ(sizes[f], expected) << c.name << ", field " << f;
    }
    if (c.empty) {
      FakeOs local;
      local.addFile(testing::kArchiveName, kArchive);
      local.addFile("jre\\bin\\java.exe", "MZ");
      const Status status = launch(local, testing::kLaunchArgs, settings.vrel, settings.vrelKey);
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.error().text, "invalid jar with MD5") << c.name;
    }
  }
}

}  // namespace
}  // namespace launcher
