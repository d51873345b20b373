// The settings record: the one block of the launcher's image that differs
// between shipments. The launcher is built once per source tree as a
// template whose record holds its marker and its own description and
// nothing else; the packer (java/packer/src/vrelrt/packer/launcher/SettingsRecord.java)
// finds the marker, exactly once, and fills in the digests, the masked key
// fields and their sizes. Every member is bytes, numbers little-endian, so
// the layout is the same for every compiler. The record describes itself:
// the packer and the tests read the archive's name and each field's
// capacity and offset from the template. Its marker, its layout's version
// and every capacity come from facts.txt; the members follow one another
// in this order, with no padding:
//
//   marker                       record.marker's bytes
//   layout version, record size  2 bytes each
//   size of the archive's name   2
//   the archive's name           record.archive.name bytes, zero padded
//   capacities of md5, sha1, algorithm, keysize, ivsize, password   2 each
//   offsets of the same within the record                           2 each
//   sizes of the same, in that order; all 0 in the template         2 each
//   md5, sha1                    their capacities
//   algorithm, keysize, ivsize, password: their capacity of masked bytes,
//                                then as many mask bytes
#pragma once

#include <cstddef>
#include <cstdint>

#include "built_in.hpp"
#include "facts.hpp"
#include "settings/settings.hpp"

namespace launcher {

template <std::size_t N>
struct MaskedBytes {
  unsigned char masked[N];
  unsigned char mask[N];
};

struct SettingsRecord {
  unsigned char marker[sizeof facts::kRecordMarker];
  unsigned char version[2];
  unsigned char recordSize[2];
  unsigned char archiveNameSize[2];
  unsigned char archiveName[facts::kRecordArchiveName];
  unsigned char capacities[6][2];
  unsigned char offsets[6][2];
  unsigned char sizes[6][2];
  unsigned char md5[facts::kRecordMd5];
  unsigned char sha1[facts::kRecordSha1];
  MaskedBytes<facts::kRecordAlgorithm> algorithm;
  MaskedBytes<facts::kRecordKeysize> keysize;
  MaskedBytes<facts::kRecordIvsize> ivsize;
  MaskedBytes<facts::kRecordPassword> password;
};
static_assert(sizeof(SettingsRecord) < 65536, "the header's numbers are 16 bits");

// Index of each field among the capacities and sizes.
enum RecordField : std::size_t { kMd5, kSha1, kAlgorithm, kKeysize, kIvsize, kPassword, kFieldCount };

inline constexpr std::uint16_t kRecordVersion = facts::kRecordVersion;

constexpr void putNumber(unsigned char (&at)[2], std::size_t value) {
  at[0] = static_cast<unsigned char>(value & 0xff);
  at[1] = static_cast<unsigned char>(value >> 8);
}

// The template's record: its marker and description, no value.
constexpr SettingsRecord templateRecord() {
  SettingsRecord record{};
  for (std::size_t i = 0; i < sizeof record.marker; ++i) record.marker[i] = facts::kRecordMarker[i];
  putNumber(record.version, kRecordVersion);
  putNumber(record.recordSize, sizeof(SettingsRecord));
  static_assert(kArchiveName.size() <= sizeof record.archiveName);
  putNumber(record.archiveNameSize, kArchiveName.size());
  for (std::size_t i = 0; i < kArchiveName.size(); ++i) record.archiveName[i] = static_cast<unsigned char>(kArchiveName[i]);
  const std::size_t capacities[kFieldCount] = {sizeof record.md5, sizeof record.sha1, sizeof record.algorithm.masked,
                                               sizeof record.keysize.masked, sizeof record.ivsize.masked,
                                               sizeof record.password.masked};
  const std::size_t offsets[kFieldCount] = {offsetof(SettingsRecord, md5),       offsetof(SettingsRecord, sha1),
                                            offsetof(SettingsRecord, algorithm), offsetof(SettingsRecord, keysize),
                                            offsetof(SettingsRecord, ivsize),    offsetof(SettingsRecord, password)};
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    putNumber(record.capacities[f], capacities[f]);
    putNumber(record.offsets[f], offsets[f]);
  }
  return record;
}

struct Settings {
  Vrel vrel;
  VrelKey vrelKey;
};

// The settings the record holds, pointing into it. A record with any size
// past its field's capacity is read as empty, so that a damaged record never
// reads beyond its own bytes; an empty one gives digests of length 0, which
// no archive matches: every launch ends with "invalid jar with MD5".
Settings readRecord(const SettingsRecord& record);

// The record of the image this launcher runs from; exec/settings/template.cpp.
extern const SettingsRecord settingsRecord;

}  // namespace launcher
