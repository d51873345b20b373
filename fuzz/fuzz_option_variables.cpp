// The option-variable filter against the runtime's own reading of an entry.
// Input: the entry's bytes, made well-formed UTF-8 as the launcher makes it.
// Each character outside ASCII is read as each of a few ASCII stand-ins, as
// the ANSI code page's best fit may; in every reading whose narrow entry
// names an option variable, its value is split as HotSpot's
// parse_options_buffer and the java launcher split it (white space outside
// quotes, the quotes dropped). Where some option begins with one of a few
// unsafe starts, the filter must have judged the entry unsafe.
#include <string>
#include <vector>

#include "check.hpp"
#include "facts.hpp"
#include "option_variables.hpp"
#include "utf.hpp"

namespace {

// Some of the starts the filter knows, as the runtime spells them.
const char* const kSomeUnsafeStarts[] = {"-agentlib", "-javaagent", "-Xrun", "-XX:Flags", "-p", "@"};
// What a character outside ASCII may become: never white space followed by
// more, which no best fit gives (option_variables.cpp).
const char* const kStandIns[] = {"", " ", "\t", "\"", "'", "=", "-", "@", "p", "a", "-a", "ag", "@@"};
constexpr std::size_t kMostCharactersRead = 3;

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool beginsWith(const std::string& text, const std::string& start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (lower(text[i]) != lower(start[i])) return false;
  }
  return true;
}

// The options of a value as the runtime splits it; none where a quote is not
// closed, which the runtime refuses before it starts anything.
std::vector<std::string> options(const std::string& value) {
  std::vector<std::string> found;
  std::size_t i = 0;
  for (;;) {
    while (i < value.size() && isSpace(value[i])) ++i;
    if (i == value.size()) return found;
    std::string option;
    while (i < value.size() && !isSpace(value[i])) {
      if (value[i] != '"' && value[i] != '\'') {
        option.push_back(value[i++]);
        continue;
      }
      const std::size_t close = value.find(value[i], i + 1);
      if (close == std::string::npos) return {};
      option.append(value, i + 1, close - i - 1);
      i = close + 1;
    }
    found.push_back(option);
  }
}

// Whether the narrow entry, as the C runtime's getenv finds an option
// variable in it, holds an option that begins with an unsafe start.
bool readsUnsafe(const std::string& narrow) {
  for (const std::string_view name : launcher::facts::kOptionVariables) {
    if (narrow.size() <= name.size() || narrow[name.size()] != '=' ||
        !beginsWith(narrow, std::string(name))) {
      continue;
    }
    for (const std::string& option : options(narrow.substr(name.size() + 1))) {
      for (const char* start : kSomeUnsafeStarts) {
        if (beginsWith(option, start)) return true;
      }
    }
  }
  return false;
}

// Every reading of PIECES (ASCII runs and characters outside ASCII, in turn)
// from piece I on, after the narrow text read so far.
bool someReadingUnsafe(const std::vector<std::string>& pieces, std::size_t i, const std::string& read) {
  if (i == pieces.size()) return readsUnsafe(read);
  if (static_cast<unsigned char>(pieces[i][0]) < 0x80) return someReadingUnsafe(pieces, i + 1, read + pieces[i]);
  for (const char* standIn : kStandIns) {
    if (someReadingUnsafe(pieces, i + 1, read + standIn)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string entry = launcher::utf16ToUtf8(launcher::utf8ToUtf16(fuzz::bytes(data, size)));
  std::vector<std::string> pieces;
  std::size_t outside = 0;
  for (const char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    const bool continues = (byte & 0xC0) == 0x80 || (byte < 0x80 && !pieces.empty() &&
                                                     static_cast<unsigned char>(pieces.back()[0]) < 0x80);
    if (byte >= 0x80 && (byte & 0xC0) != 0x80) ++outside;
    if (continues) {
      pieces.back().push_back(c);
    } else {
      pieces.emplace_back(1, c);
    }
  }
  if (outside > kMostCharactersRead) return 0;
  if (someReadingUnsafe(pieces, 0, "")) FUZZ_CHECK(launcher::isUnsafeOptionVariable(entry));
  return 0;
}
