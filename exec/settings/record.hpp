// The settings record: the one block of the launcher's image that differs
// between shipments. The launcher is built once per source tree as a
// template whose record holds its marker and its own description and
// nothing else; the packer (java/packer/src/vrelrt/packer/SettingsRecord.java)
// finds the marker, exactly once, and fills in the digests, the masked key
// fields and their sizes. Every member is bytes, numbers little-endian, so
// the layout is the same for every compiler. The record describes itself:
// the packer and the tests read the archive's name and each field's
// capacity and offset from the template, so the layout below is stated here
// alone (the header's own members up to the sizes are fixed by the layout
// version).
//
//   offset  size  member
//        0    16  marker
//       16     2  layout version (2)
//       18     2  the record's size (2262)
//       20     2  size of the archive's name
//       22    64  the archive's name, zero padded
//       86    12  capacities of md5, sha1, algorithm, keysize, ivsize, password
//       98    12  offsets of the same within the record
//      110    12  sizes of the same, in that order; all 0 in the template
//      122    16  md5
//      138    20  sha1
//      158    40  algorithm: 20 masked bytes, then their 20 mask bytes
//      198     8  keysize: 4 and 4
//      206     8  ivsize: 4 and 4
//      214  2048  password: 1024 and 1024
//
// The capacities are what the key rule's longest accepted fields need
// (java/loader/src/vrelrt/loader/key/KeyRule.java): 20 bytes of transformation,
// four digits of size, 1024 bytes of password.
#pragma once

#include <cstddef>
#include <cstdint>

#include "built_in.hpp"
#include "settings/settings.hpp"

namespace launcher {

template <std::size_t N>
struct MaskedBytes {
  unsigned char masked[N];
  unsigned char mask[N];
};

struct SettingsRecord {
  unsigned char marker[16];
  unsigned char version[2];
  unsigned char recordSize[2];
  unsigned char archiveNameSize[2];
  unsigned char archiveName[64];
  unsigned char capacities[6][2];
  unsigned char offsets[6][2];
  unsigned char sizes[6][2];
  unsigned char md5[16];
  unsigned char sha1[20];
  MaskedBytes<20> algorithm;
  MaskedBytes<4> keysize;
  MaskedBytes<4> ivsize;
  MaskedBytes<1024> password;
};
static_assert(sizeof(SettingsRecord) == 2262, "the header's numbers are 16 bits");

// Index of each field among the capacities and sizes.
enum RecordField : std::size_t { kMd5, kSha1, kAlgorithm, kKeysize, kIvsize, kPassword, kFieldCount };

// Sixteen bytes no other part of the image holds, in the manner of PNG's
// signature: high bit, name, line endings of both kinds, end of file.
inline constexpr unsigned char kRecordMarker[16] = {0x89, 'V', 'R', 'E', 'L', '-', 'R', 'E',
                                                    'C', 'O', 'R', 'D', '\r', '\n', 0x1a, '\n'};
inline constexpr std::uint16_t kRecordVersion = 2;

constexpr void putNumber(unsigned char (&at)[2], std::size_t value) {
  at[0] = static_cast<unsigned char>(value & 0xff);
  at[1] = static_cast<unsigned char>(value >> 8);
}

// The template's record: its marker and description, no value.
constexpr SettingsRecord templateRecord() {
  SettingsRecord record{};
  for (std::size_t i = 0; i < sizeof record.marker; ++i) record.marker[i] = kRecordMarker[i];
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
