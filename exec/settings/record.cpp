/*
 * Turns the packed settings record into the views the launch code takes: readRecord decodes the
 * six sizes, checks them against the compiled field sizes, then pairs each with a pointer into the
 * record. Nothing is copied or unmasked here, so the record must outlive the Settings made from
 * it.
 */
#include "settings/record.hpp"

namespace launcher {
namespace {

// Low byte first: the bytes 0x00 0x04 give 0 | 4 << 8 = 1024.
std::size_t number(const unsigned char (&at)[2]) { return static_cast<std::size_t>(at[0] | at[1] << 8); }

template <std::size_t N>
MaskedText masked(const MaskedBytes<N>& field, std::size_t size) {
  return MaskedText{field.masked, field.mask, size};
}

}  // namespace

Settings readRecord(const SettingsRecord& record) {
  // The capacities the launcher was compiled with, not the record's copies.
  const std::size_t capacities[kFieldCount] = {sizeof record.md5, sizeof record.sha1, sizeof record.algorithm.masked,
                                               sizeof record.keysize.masked, sizeof record.ivsize.masked,
                                               sizeof record.password.masked};
  std::size_t sizes[kFieldCount] = {};
  bool fits = true;
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    sizes[f] = number(record.sizes[f]);
    fits = fits && sizes[f] <= capacities[f];
  }
  if (!fits) {
    // One size out of range empties all six fields, so no part of a damaged record is used.
    for (std::size_t& size : sizes) size = 0;
  }
  Settings settings;
  settings.vrel.md5 = std::string_view(reinterpret_cast<const char*>(record.md5), sizes[kMd5]);
  settings.vrel.sha1 = std::string_view(reinterpret_cast<const char*>(record.sha1), sizes[kSha1]);
  settings.vrelKey = {masked(record.algorithm, sizes[kAlgorithm]), masked(record.keysize, sizes[kKeysize]),
                      masked(record.ivsize, sizes[kIvsize]), masked(record.password, sizes[kPassword])};
  return settings;
}

}  // namespace launcher
