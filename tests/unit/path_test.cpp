/*
 * Checks paths as text, then resolved against the fake's working directory. Separators and dot
 * segments are tidied, and parent steps stop at the drive or share root.
 */
#include <gtest/gtest.h>

#include "fake_os.hpp"
#include "path.hpp"
#include "launch.hpp"

namespace launcher {
namespace {

TEST(NormalisePath, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\app\\pelorand-print.vrel", "C:\\app\\pelorand-print.vrel"},
      {"C:/app//x/./y/../z\\", "C:\\app\\x\\z"},
      {"C:\\..\\..\\a", "C:\\a"},
      {"C:\\", "C:\\"},
      {"C:\\a\\..", "C:\\"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
      {"\\\\server\\share\\..", "\\\\server\\share"},
      {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalisePath(path), expected) << path;
}

TEST(ExtendedLengthPath, OnlyLongDrivePaths) {
  const std::string base = "C:\\" + std::string(244, 'a');  // 247 bytes
  EXPECT_EQ(extendedLengthPath(base), base);
  // One byte decides: 3 + 244 = 247 stays plain, and 248 gets the prefix. Network paths stay plain
  // even when longer.
  EXPECT_EQ(extendedLengthPath(base + "b"), "\\\\?\\" + base + "b");
  const std::string unc = "\\\\server\\share\\" + std::string(300, 'a');
  EXPECT_EQ(extendedLengthPath(unc), unc);
}

TEST(AbsolutePath, ResolvesAgainstTheWorkingDirectory) {
  testing::FakeOs os;
  os.workingDirectory = "D:\\games\\app";
  const Result<std::string> path = absolutePath(os, "sub/../pelorand-print.vrel");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "D:\\games\\app\\pelorand-print.vrel");
}

}  // namespace
}  // namespace launcher
