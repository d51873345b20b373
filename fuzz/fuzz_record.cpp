// The launcher's reading of its settings record, with hostile sizes. Input:
// the record's bytes (cut or zero-padded to its size), on the heap in a
// buffer of exactly that size, so that AddressSanitizer stops any read past
// the record.
#include <cstring>
#include <memory>

#include "check.hpp"
#include "key_block.hpp"
#include "settings/record.hpp"

namespace {

bool within(const void* start, std::size_t size, const launcher::SettingsRecord& record) {
  const auto* first = static_cast<const unsigned char*>(start);
  const auto* begin = reinterpret_cast<const unsigned char*>(&record);
  return size == 0 || (first >= begin && first + size <= begin + sizeof record);
}

std::size_t number(const unsigned char (&at)[2]) { return static_cast<std::size_t>(at[0] | at[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto record = std::make_unique<launcher::SettingsRecord>();
  std::memset(record.get(), 0, sizeof *record);
  std::memcpy(record.get(), data, size < sizeof *record ? size : sizeof *record);

  const launcher::Settings settings = launcher::readRecord(*record);
  const std::size_t capacities[launcher::kFieldCount] = {16, 20, 20, 4, 4, 1024};
  bool fits = true;
  for (std::size_t f = 0; f < launcher::kFieldCount; ++f) fits = fits && number(record->sizes[f]) <= capacities[f];

  const launcher::MaskedText* fields[] = {&settings.vrelKey.algorithm, &settings.vrelKey.keysize,
                                          &settings.vrelKey.ivsize, &settings.vrelKey.password};
  const std::size_t got[launcher::kFieldCount] = {settings.vrel.md5.size(), settings.vrel.sha1.size(),
                                                  fields[0]->size, fields[1]->size, fields[2]->size, fields[3]->size};
  for (std::size_t f = 0; f < launcher::kFieldCount; ++f) {
    // Each size as the record states it, or, when any is past its capacity,
    // every one 0.
    FUZZ_CHECK(got[f] == (fits ? number(record->sizes[f]) : 0));
  }
  FUZZ_CHECK(within(settings.vrel.md5.data(), settings.vrel.md5.size(), *record));
  FUZZ_CHECK(within(settings.vrel.sha1.data(), settings.vrel.sha1.size(), *record));
  for (const launcher::MaskedText* field : fields) {
    FUZZ_CHECK(within(field->masked, field->size, *record));
    FUZZ_CHECK(within(field->mask, field->size, *record));
  }

  // Every byte the launcher would hand on comes from inside the record.
  launcher::KeyText text;
  launcher::revealKey(settings.vrelKey, text);
  std::string key;
  launcher::composeKey(text, key);
  FUZZ_CHECK(key.size() == got[2] + got[3] + got[4] + got[5] + 8);
  return 0;
}
