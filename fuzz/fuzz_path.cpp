// Lexical normalisation of the archive's absolute path, as GetFullPathNameW
// gives it. Input: a byte choosing the root (drive, UNC, or the current
// drive's), then the rest of the path.
#include <algorithm>
#include <string>
#include <vector>

#include "check.hpp"
#include "path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const roots[] = {"C:\\", "\\\\", "\\"};
  const std::string path = roots[data[0] % 3] + fuzz::bytes(data + 1, size - 1);
  const std::string normal = launcher::normalisePath(path);
  FUZZ_CHECK(launcher::normalisePath(normal) == normal);

  // Device paths pass untouched, by design.
  if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0) {
    FUZZ_CHECK(normal == path);
    return 0;
  }
  FUZZ_CHECK(normal.find('/') == std::string::npos);
  // A UNC path's server and share are its root, names rather than steps,
  // and are never climbed above; the elements after them are.
  std::vector<std::string> elements;
  if (normal.rfind("\\\\", 0) == 0) {
    elements = fuzz::split(normal.substr(2), '\\');
    elements.erase(elements.begin(), elements.begin() + std::min<std::size_t>(2, elements.size()));
  } else {
    elements = fuzz::split(normal, '\\');
  }
  for (const std::string& element : elements) FUZZ_CHECK(element != "." && element != "..");
  return 0;
}
