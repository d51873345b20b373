// The archive name from the runtime's argument list. Input: the entries,
// separated by line feeds.
#include <string>
#include <vector>

#include "check.hpp"
#include "launch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::bytes(data, size);
  std::vector<std::string> args;
  if (!text.empty()) args = fuzz::split(text, '\n');

  // Searched from the end: the last "-jar" that is neither entry 0 nor the
  // last entry, and the entry after it.
  std::string expected;
  for (std::size_t i = args.size() >= 2 ? args.size() - 2 : 0; i >= 1 && i + 1 < args.size(); --i) {
    if (args[i] == "-jar") {
      expected = args[i + 1];
      break;
    }
  }

  const launcher::Result<std::string> jar = launcher::JAR(args);
  if (expected.empty()) {
    FUZZ_CHECK(!jar.ok());
    FUZZ_CHECK(jar.error().text == "unspecified jar name");
  } else {
    FUZZ_CHECK(jar.ok());
    FUZZ_CHECK(jar.value() == expected);
  }
  return 0;
}
