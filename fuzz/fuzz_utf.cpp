// UTF-8 and UTF-16 conversions. The input is read both as UTF-8 bytes and as
// UTF-16LE units.
#include <string>

#include "check.hpp"
#include "utf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fuzz::bytes(data, size);
  const std::u16string wide = launcher::utf8ToUtf16(bytes);
  FUZZ_CHECK(fuzz::validUtf16(wide));
  const std::string back = launcher::utf16ToUtf8(wide);
  FUZZ_CHECK(fuzz::validUtf8(back));
  if (fuzz::validUtf8(bytes)) {
    FUZZ_CHECK(back == bytes);
  } else {
    // Something was replaced, so the text changed.
    FUZZ_CHECK(back != bytes);
    FUZZ_CHECK(wide.find(u'\uFFFD') != std::u16string::npos);
  }

  const std::u16string units = fuzz::units(data, size);
  const std::string narrow = launcher::utf16ToUtf8(units);
  FUZZ_CHECK(fuzz::validUtf8(narrow));
  const std::u16string again = launcher::utf8ToUtf16(narrow);
  if (fuzz::validUtf16(units)) {
    FUZZ_CHECK(again == units);
  } else {
    FUZZ_CHECK(again.find(u'\uFFFD') != std::u16string::npos);
  }
  // Once valid, a text stays as it is through both conversions.
  FUZZ_CHECK(launcher::utf16ToUtf8(again) == narrow);
  return 0;
}
