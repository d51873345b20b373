// The child's environment, from entries as GetEnvironmentStringsW gives them:
// merged, then laid out as a block. Input: UTF-16LE units, entries separated
// by a NUL unit; unpaired surrogates and entries without "=" welcome.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check.hpp"
#include "environment.hpp"
#include "utf.hpp"

namespace {

// The rule, as environment.hpp states it: each name kept once, compared in
// lower case, at the place of its first entry and with its last entry's
// value; entries without a name pass as they are. A name is what precedes
// the first "=" that is not the entry's first character (Windows keeps
// "=C:=C:\dir" entries for its per-drive directories).
std::optional<std::string> nameOf(const std::string& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (entry[i] != '=') continue;
    std::string name;
    for (std::size_t k = 0; k < i; ++k) {
      const char c = entry[k];
      name.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return name;
  }
  return std::nullopt;
}

// Two passes, straight from the rule: the last entry of every name first,
// then the entries in order, each name at its first place only.
std::vector<std::string> ruleMerge(const std::vector<std::string>& entries) {
  std::map<std::string, std::string> last;
  for (const std::string& entry : entries) {
    if (const std::optional<std::string> name = nameOf(entry)) last[*name] = entry;
  }
  std::set<std::string> placed;
  std::vector<std::string> merged;
  for (const std::string& entry : entries) {
    const std::optional<std::string> name = nameOf(entry);
    if (!name) {
      merged.push_back(entry);
    } else if (placed.insert(*name).second) {
      merged.push_back(last[*name]);
    }
  }
  return merged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = fuzz::units(data, size);
  // An empty entry would end the list Windows hands out, so none arrives.
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\0', start);
    if (end == std::u16string::npos) end = text.size();
    if (end > start) entries.push_back(launcher::utf16ToUtf8(text.substr(start, end - start)));
    start = end + 1;
  }

  const std::vector<std::string> merged = launcher::mergeEnvironment(entries);
  FUZZ_CHECK(merged == ruleMerge(entries));
  std::map<std::string, int> names;
  for (const std::string& entry : merged) {
    if (const std::optional<std::string> name = nameOf(entry)) FUZZ_CHECK(++names[*name] == 1);
  }
  FUZZ_CHECK(launcher::hasSystemRoot(merged) == (names.count("systemroot") == 1));

  // The block reads back, the way the child's side reads it, as the entries.
  const std::u16string block = launcher::environmentBlock(merged);
  FUZZ_CHECK(block.size() >= 2 && block[block.size() - 1] == u'\0' && block[block.size() - 2] == u'\0');
  std::vector<std::u16string> readBack;
  for (std::size_t i = 0; i < block.size() && block[i] != u'\0';) {
    const std::size_t end = block.find(u'\0', i);
    readBack.push_back(block.substr(i, end - i));
    i = end + 1;
  }
  FUZZ_CHECK(readBack.size() == merged.size());
  for (std::size_t i = 0; i < merged.size(); ++i) {
    FUZZ_CHECK(readBack[i] == launcher::utf8ToUtf16(merged[i]));
    FUZZ_CHECK(fuzz::validUtf16(readBack[i]));
  }
  return 0;
}
