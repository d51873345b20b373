#include "option_variables.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "facts.hpp"

namespace launcher {
namespace {

// How the runtime's options begin that run someone else's code before the
// loader's first instruction or in its place, compared in any case.
constexpr std::string_view kUnsafeStarts[] = {
    // An agent or a debugger, started with the runtime.
    "-agentlib", "-agentpath", "-javaagent", "-Xrun", "-Xdebug",
    // A native library loaded as the runtime's compiler.
    "-XX:JVMCILibPath",
    // Attach opened again: _JAVA_OPTIONS comes after the launcher's -XX:+DisableAttachMechanism.
    "-XX:-DisableAttachMechanism",
    // Classes found before the archive's, the loader's own among them: the
    // boot class path, modules (one on the module path is bound in as a
    // service provider), the class path from _JAVA_OPTIONS, which comes
    // after -jar's, and class archives, which a jar's size and time satisfy.
    "-Xbootclasspath", "--patch-module", "--module-path", "-p", "--upgrade-module-path", "-Djava.class.path",
    "-Dsun.boot.class.path", "-Djava.ext.dirs", "-Djava.endorsed.dirs", "-XX:SharedArchiveFile", "-XX:AOTCache",
    // Options read from a file, which may hold any of the above.
    "-XX:Flags", "-XX:VMOptionsFile", "@"};

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The runtime splits a variable at these outside quotes.
constexpr bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool isQuote(char c) {
  return c == '"' || c == '\'';
}

// Every way the characters read so far may have matched a beginning of a
// text, as bits: bit j when they may end with its first j characters, bit
// text.size() once they may hold all of it.
using Reach = std::uint32_t;

Reach advance(Reach reach, std::string_view text, char c, bool unknown) {
  const Reach whole = Reach{1} << text.size();
  if (unknown) {  // a character outside ASCII: none, one or two
    reach |= reach << 1 | reach << 2;
    return reach >= whole ? (reach & (whole - 1)) | whole : reach;
  }
  Reach next = 0;
  for (std::size_t j = 0; j < text.size(); ++j) {
    if ((reach >> j & 1) != 0 && lowerAscii(c) == lowerAscii(text[j])) next |= Reach{2} << j;
  }
  return next;
}

bool complete(Reach reach, std::string_view text) {
  return (reach >> text.size() & 1) != 0;
}

// A character that stands for two moves a reach two bits past a text's end.
constexpr bool fitsAReach(std::string_view text) {
  return text.size() + 2 < 32;
}
static_assert(std::all_of(std::begin(kUnsafeStarts), std::end(kUnsafeStarts), fitsAReach));
static_assert(std::all_of(facts::kOptionVariables.begin(), facts::kOptionVariables.end(), fitsAReach));

}  // namespace

// On Windows the runtime reads these variables through the C runtime's narrow
// getenv, whose entries are the wide ones converted to the ANSI code page with
// best fit: a character outside ASCII may come out as an ASCII one, white
// space, a quote, or the '=' that ends a name. So each is taken for any none,
// one or two ASCII characters, in the name as in the value: the entry is
// unsafe when some reading of it names an option variable and has a word of
// its value begin with an unsafe start. A best fit is one character, or a
// double-byte one whose lead byte is not ASCII, so a word may begin after
// such a character but never inside one. Quotes are dropped and every white
// space splits, which gives each word the runtime sees, and more.
bool isUnsafeOptionVariable(const std::string& entry) {
  std::array<Reach, facts::kOptionVariables.size()> names;
  names.fill(1);
  std::array<Reach, std::size(kUnsafeStarts)> starts{};
  bool inValue = false;
  bool wordStart = false;
  for (const char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a character begun before
    const bool unknown = byte >= 0x80;

    bool nameEnds = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      nameEnds = nameEnds || (complete(names[i], facts::kOptionVariables[i]) && (unknown || c == '='));
      names[i] = advance(names[i], facts::kOptionVariables[i], c, unknown);
    }

    if (inValue && !isQuote(c)) {
      for (std::size_t i = 0; i < starts.size(); ++i) {
        starts[i] = advance(starts[i] | (wordStart ? 1 : 0), kUnsafeStarts[i], c, unknown);
        if (complete(starts[i], kUnsafeStarts[i])) return true;
      }
      wordStart = unknown || isSpace(c);
    }
    if (nameEnds) inValue = wordStart = true;
  }
  return false;
}

}  // namespace launcher
