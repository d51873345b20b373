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
// The fields' capacities as facts.txt gives them, in the record's order.
const std::size_t kCapacities[kFieldCount] = {facts::kRecordMd5,     facts::kRecordSha1,   facts::kRecordAlgorithm,
                                              facts::kRecordKeysize, facts::kRecordIvsize, facts::kRecordPassword};
// The header's members before the capacities, then capacities, offsets and sizes: 2 bytes each.
const std::size_t kHeaderBytes = sizeof facts::kRecordMarker + 2 + 2 + 2 + facts::kRecordArchiveName + 3 * kFieldCount * 2;

std::size_t number(const unsigned char (&at)[2]) { return static_cast<std::size_t>(at[0] | at[1] << 8); }

template <std::size_t N>
void fillMasked(MaskedBytes<N>& field, const std::string& text, unsigned char seed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    field.mask[i] = static_cast<unsigned char>(seed + 29 * i) | 0x80;
    field.masked[i] = static_cast<unsigned char>(text[i]) ^ field.mask[i];
  }
}

const std::string kSampleFields[] = {"AES/CBC/PKCS5Padding", "128", "128", testing::kSamplePassword};

// The template's record with the archive's digests and a key (the sample
// key unless given), as the packer leaves it.
SettingsRecord filledRecord(const std::string& md5, const std::string& sha1,
                            const std::string (&fields)[4] = kSampleFields) {
  SettingsRecord record = templateRecord();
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

// The template against facts.txt: each field where the layout puts it, the
// digests once and the key fields twice their capacity (masked, then mask).
TEST_F(Record, TheTemplateDescribesItselfAsTheFactsSayAndHoldsNoValue) {
  const SettingsRecord record = templateRecord();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.marker), sizeof record.marker),
            std::string(reinterpret_cast<const char*>(facts::kRecordMarker), sizeof facts::kRecordMarker));
  EXPECT_EQ(number(record.version), facts::kRecordVersion);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.archiveName), number(record.archiveNameSize)),
            testing::kArchiveName);
  std::size_t offset = kHeaderBytes;
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    EXPECT_EQ(number(record.capacities[f]), kCapacities[f]) << "field " << f;
    EXPECT_EQ(number(record.offsets[f]), offset) << "field " << f;
    EXPECT_EQ(number(record.sizes[f]), 0u) << "field " << f;
    offset += f < kAlgorithm ? kCapacities[f] : 2 * kCapacities[f];
  }
  EXPECT_EQ(number(record.recordSize), offset);
  EXPECT_EQ(sizeof(SettingsRecord), offset);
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

// Each field from its own place: a key size and an IV size that differ, as
// every GCM key's do, must reach the child as they are.
TEST_F(Record, EachKeyFieldComesFromItsOwnField) {
  const std::string fields[] = {"AES/GCM/NoPadding", "256", "96", "another password"};
  const SettingsRecord record = filledRecord(md5, sha1, fields);
  const Settings settings = readRecord(record);
  EXPECT_TRUE(keyOf(settings) == testing::MaskedKey(fields[0], fields[1], fields[2], fields[3]).block());
  ASSERT_TRUE(launchWith(record).ok());
  EXPECT_TRUE(os.childInput() == "AES/GCM/NoPadding\r\n256\r\n96\r\nanother password\r\n");
}

// The capacities in the image are the packer's to read; the launcher
// bounds its reads by the sizes it was compiled with, so a record that
// claims more room than it has is still read as empty.
TEST_F(Record, TheImagesCapacitiesBoundNothing) {
  struct Case {
    const char* name;
    std::size_t claimed;  // every capacity the record states
    RecordField field;
    std::size_t size;
    bool empty;
  };
  const Case cases[] = {
      {"larger capacities, password one past", 0xffff, kPassword, facts::kRecordPassword + 1, true},
      {"larger capacities, md5 one past", 0xffff, kMd5, facts::kRecordMd5 + 1, true},
      {"larger capacities, ivsize one past", 0xffff, kIvsize, facts::kRecordIvsize + 1, true},
      {"no capacity, password at its own", 0, kPassword, facts::kRecordPassword, false},
      {"no capacity, sizes as filled", 0, kAlgorithm, facts::kRecordAlgorithm, false},
  };
  for (const Case& c : cases) {
    SettingsRecord record = filledRecord(md5, sha1);
    for (std::size_t f = 0; f < kFieldCount; ++f) putNumber(record.capacities[f], c.claimed);
    putNumber(record.sizes[c.field], c.size);
    const Settings settings = readRecord(record);
    const std::size_t password = settings.vrelKey.password.size;
    const std::size_t md5Size = settings.vrel.md5.size();
    if (c.empty) {
      EXPECT_EQ(password + md5Size + settings.vrelKey.ivsize.size, 0u) << c.name;
    } else {
      EXPECT_EQ(md5Size, 16u) << c.name;
      EXPECT_EQ(c.field == kPassword ? password : settings.vrelKey.algorithm.size, c.size) << c.name;
    }
  }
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
      {"md5 at its capacity", kMd5, facts::kRecordMd5, false},
      {"md5 one past", kMd5, facts::kRecordMd5 + 1, true},
      {"sha1 one past", kSha1, facts::kRecordSha1 + 1, true},
      {"algorithm one past", kAlgorithm, facts::kRecordAlgorithm + 1, true},
      {"keysize one past", kKeysize, facts::kRecordKeysize + 1, true},
      {"ivsize one past", kIvsize, facts::kRecordIvsize + 1, true},
      {"password at its capacity", kPassword, facts::kRecordPassword, false},
      {"password one past", kPassword, facts::kRecordPassword + 1, true},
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
