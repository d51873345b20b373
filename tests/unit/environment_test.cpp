/*
 * Checks the string work behind finding an executable and handing an environment to a child,
 * against literal expected values. extensionList yields the kind of list executableCandidates
 * takes, and environmentBlock turns UTF-8 entries into UTF-16, a conversion the last test covers
 * on its own. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "environment.hpp"
#include "utf.hpp"

namespace launcher {
namespace {

using Strings = std::vector<std::string>;

TEST(ExtensionList, FromPathext) {
  struct Case {
    const char* name;
    std::optional<std::string> pathext;
    Strings expected;
  };
  // Unset and empty fall back to four built-in extensions, but separators alone give an empty
  // list, with which executableCandidates offers just the bare name.
  const Case cases[] = {
      {"unset", std::nullopt, {".com", ".exe", ".bat", ".cmd"}},
      {"empty", std::string(""), {".com", ".exe", ".bat", ".cmd"}},
      {"lower case, order kept", std::string(".EXE;.COM"), {".exe", ".com"}},
      {"dot added", std::string("EXE;.Bat"), {".exe", ".bat"}},
      {"empty parts skipped", std::string(";;.exe;;.com;"), {".exe", ".com"}},
      {"separators only", std::string(";;;"), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extensionList(c.pathext), c.expected) << c.name;
}

TEST(ExecutableCandidates, BareNameOnlyWithoutExtensionsOrWhenItHasOne) {
  const Strings builtIn = {".com", ".exe"};
  EXPECT_EQ(executableCandidates("jre\\bin\\java", builtIn), (Strings{"jre\\bin\\java.com", "jre\\bin\\java.exe"}));
  EXPECT_EQ(executableCandidates("jre\\bin\\java", {}), (Strings{"jre\\bin\\java"}));
  EXPECT_EQ(executableCandidates("jre\\bin\\java.exe", builtIn),
            (Strings{"jre\\bin\\java.exe", "jre\\bin\\java.exe.com", "jre\\bin\\java.exe.exe"}));
  // A dot in a folder name is not an extension of the file.
  EXPECT_EQ(executableCandidates("jre.1\\java", {".exe"}), (Strings{"jre.1\\java.exe"}));
}

TEST(MergeEnvironment, KeepsFirstPositionAndLastValue) {
  struct Case {
    const char* name;
    Strings entries;
    Strings expected;
  };
  // Drive entries begin with =, so a name read up to the first = would be empty for both, and they
  // would merge.
  const Case cases[] = {
      {"no repeats", {"A=1", "B=2"}, {"A=1", "B=2"}},
      {"case-insensitive repeat", {"Path=a", "X=1", "PATH=b"}, {"PATH=b", "X=1"}},
      {"three of a name", {"a=1", "A=2", "b=0", "a=3"}, {"a=3", "b=0"}},
      {"entries without = pass unmerged", {"junk", "junk", "A=1"}, {"junk", "junk", "A=1"}},
      {"drive directories stay apart", {"=C:=C:\\x", "=D:=D:\\y"}, {"=C:=C:\\x", "=D:=D:\\y"}},
      {"empty value", {"A=", "A=2"}, {"A=2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(mergeEnvironment(c.entries), c.expected) << c.name;
}

TEST(SystemRoot, FoundInAnyCase) {
  EXPECT_TRUE(hasSystemRoot({"A=1", "systemROOT=C:\\W"}));
  EXPECT_FALSE(hasSystemRoot({"SYSTEMROOTX=1", "SYSTEMROOT"}));
}

TEST(EnvironmentBlock, EntriesNulTerminatedThenOneMoreNul) {
  EXPECT_EQ(environmentBlock({}), std::u16string(2, u'\0'));
  // The length is 4 units for each entry with its NUL plus 1 for the end; without it the literal
  // would be cut at its first NUL.
  EXPECT_EQ(environmentBlock({"A=1", "b=\xc3\xa9"}), std::u16string(u"A=1\0b=\u00e9\0\0", 9));
}

TEST(Utf, UnpairedSurrogatesBecomeReplacementCharacters) {
  // The literal is split because B is a hex digit and would be read into the escape before it.
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'A', char16_t(0xD800), u'B'}), "A\xEF\xBF\xBD" "B");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b\xC3"), u"a\uFFFDb\uFFFD");
  EXPECT_EQ(utf8ToUtf16("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong
}

}  // namespace
}  // namespace launcher
