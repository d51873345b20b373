/*
 * Turns an error into panic text and writes it to standard error, as bytes or, for non-ASCII text
 * on a console, as UTF-16. Without a stream, or when a write fails, it gives up silently, since
 * there is nowhere left to report to.
 */
#include "report.hpp"

#include "utf.hpp"

namespace launcher {

// Text "x" with where "f" gives "panic: x", a blank line, then "at f".
std::string reportText(const Error& error) {
  std::string text = "panic: " + error.text + "\n";
  if (!error.where.empty()) text += "\nat " + error.where + "\n";
  return text;
}

void writeReport(Os& os, const Error& error) {
  const Handle stream = os.standardHandle(StdStream::error);
  if (stream == 0) return;
  const std::string text = reportText(error);
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii && os.isConsole(stream)) {
    (void)os.writeConsole(stream, utf8ToUtf16(text));
    return;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t written = 0;
  while (written < text.size()) {
    const Sys<std::size_t> step = os.write(stream, bytes + written, text.size() - written);
    if (!step.ok() || step.value == 0) return;
    written += step.value;
  }
}

void writeOutOfMemoryReport(Os& os) noexcept {
  // A constant array, so this path builds no string and needs no heap memory for its text.
  static constexpr char kText[] = "panic: out of memory\n";
  const Handle stream = os.standardHandle(StdStream::error);
  if (stream == 0) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(kText);
  std::size_t written = 0;
  // The - 1 leaves the terminating NUL out of the output.
  while (written < sizeof kText - 1) {
    const Sys<std::size_t> step = os.write(stream, bytes + written, sizeof kText - 1 - written);
    if (!step.ok() || step.value == 0) return;
    written += step.value;
  }
}

}  // namespace launcher
