#include "option_variables.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace launcher {
namespace {

// How the runtime's options begin that run someone else's code before the
// loader's first instruction or in its place, compared in any case. Each is
// ended by a NUL and the list by an empty one, as in an environment block:
// a table of views would take twice the room in the exe.
constexpr char kUnsafeStarts[] =
    // An agent or a debugger, started with the runtime.
    "-agentlib\0-agentpath\0-javaagent\0-Xrun\0-Xdebug\0"
    // A native library loaded as the runtime's compiler.
    "-XX:JVMCILibPath\0"
    // Attach opened again: _JAVA_OPTIONS comes after the launcher's -XX:+DisableAttachMechanism.
    "-XX:-DisableAttachMechanism\0"
    // Classes found before the archive's, the loader's own among them: the
    // boot class path, modules (one on the module path is bound in as a
    // service provider), the class path from _JAVA_OPTIONS, which comes
    // after -jar's, and class archives, which a jar's size and time satisfy.
    "-Xbootclasspath\0--patch-module\0--module-path\0-p\0--upgrade-module-path\0-Djava.class.path\0"
    "-Dsun.boot.class.path\0-Djava.ext.dirs\0-Djava.endorsed.dirs\0-XX:SharedArchiveFile\0-XX:AOTCache\0"
    // Options read from a file, which may hold any of the above.
    "-XX:Flags\0-XX:VMOptionsFile\0@\0";
constexpr std::size_t kUnsafeStartCount =
    static_cast<std::size_t>(std::count(std::begin(kUnsafeStarts), std::end(kUnsafeStarts), '\0')) - 1;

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
constexpr bool fitsAReach(std::string_view texts) {
  std::size_t length = 0;
  for (const char c : texts) {
    length = c == '\0' ? 0 : length + 1;
    if (length + 2 >= 32) return false;
  }
  return true;
}
static_assert(fitsAReach({kUnsafeStarts, sizeof kUnsafeStarts}));
static_assert(std::all_of(kOptionVariables.begin(), kOptionVariables.end(), fitsAReach));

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
  std::array<Reach, kOptionVariables.size()> names;
  names.fill(1);
  std::array<Reach, kUnsafeStartCount> starts{};
  bool inValue = false;
  bool wordStart = false;
  for (const char c : entry) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // the rest of a character begun before
    const bool unknown = byte >= 0x80;

    bool nameEnds = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      nameEnds = nameEnds || (complete(names[i], kOptionVariables[i]) && (unknown || c == '='));
      names[i] = advance(names[i], kOptionVariables[i], c, unknown);
    }

    if (inValue && !isQuote(c)) {
      const char* text = kUnsafeStarts;
      for (Reach& reach : starts) {
        const std::string_view start(text);
        reach = advance(reach | (wordStart ? 1 : 0), start, c, unknown);
        if (complete(reach, start)) return true;
        text += start.size() + 1;
      }
      wordStart = unknown || isSpace(c);
    }
    if (nameEnds) inValue = wordStart = true;
  }
  return false;
}

}  // namespace launcher
