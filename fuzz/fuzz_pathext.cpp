// The executable extensions from PATHEXT and the files tried for a name.
// Input: PATHEXT, a NUL byte, the name; without a NUL, PATHEXT is unset and
// the whole input is the name.
#include <optional>
#include <string>
#include <vector>

#include "check.hpp"
#include "environment.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::bytes(data, size);
  const std::size_t nul = text.find('\0');
  const std::optional<std::string> pathext =
      nul == std::string::npos ? std::nullopt : std::optional<std::string>(text.substr(0, nul));
  const std::string name = nul == std::string::npos ? text : text.substr(nul + 1);

  const std::vector<std::string> extensions = launcher::extensionList(pathext);
  if (!pathext || pathext->empty()) {
    FUZZ_CHECK((extensions == std::vector<std::string>{".com", ".exe", ".bat", ".cmd"}));
  } else {
    std::vector<std::string> parts;
    for (const std::string& part : fuzz::split(*pathext, ';')) {
      if (!part.empty()) parts.push_back(part);
    }
    FUZZ_CHECK(extensions.size() == parts.size());
    for (std::size_t i = 0; i < extensions.size(); ++i) {
      const std::string& extension = extensions[i];
      FUZZ_CHECK(!extension.empty() && extension[0] == '.');
      FUZZ_CHECK(extension.find(';') == std::string::npos);
      // The part itself, in lower case, behind the one leading dot.
      const std::string& part = parts[i];
      const std::string tail = part[0] == '.' ? part.substr(1) : part;
      FUZZ_CHECK(extension.size() == tail.size() + 1);
      for (std::size_t k = 0; k < tail.size(); ++k) {
        const char c = tail[k];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        FUZZ_CHECK(extension[k + 1] == lower);
      }
    }
  }

  const std::vector<std::string> candidates = launcher::executableCandidates(name, extensions);
  if (extensions.empty()) {
    FUZZ_CHECK(candidates == std::vector<std::string>{name});
    return 0;
  }
  // The bare name first when its last element has a dot, then one candidate
  // per extension, in order.
  const std::size_t bare = candidates.size() - extensions.size();
  FUZZ_CHECK(bare == 0 || bare == 1);
  const std::size_t lastElement = name.find_last_of(":\\/");
  const std::string element = lastElement == std::string::npos ? name : name.substr(lastElement + 1);
  FUZZ_CHECK((bare == 1) == (element.find('.') != std::string::npos));
  if (bare == 1) FUZZ_CHECK(candidates[0] == name);
  for (std::size_t i = 0; i < extensions.size(); ++i) FUZZ_CHECK(candidates[bare + i] == name + extensions[i]);
  return 0;
}
