// The failure report on standard error, to a console and to a file or pipe.
// Input: the failure text, a NUL byte, where it arose.
#include <string>

#include "check.hpp"
#include "fake_os.hpp"
#include "report.hpp"
#include "utf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = fuzz::bytes(data, size);
  const std::size_t nul = text.find('\0');
  const launcher::Error error{text.substr(0, nul), nul == std::string::npos ? "" : text.substr(nul + 1)};
  const std::string report = launcher::reportText(error);
  FUZZ_CHECK(report.rfind("panic: " + error.text + "\n", 0) == 0);
  bool ascii = true;
  for (char c : report) ascii = ascii && static_cast<unsigned char>(c) < 0x80;

  for (const bool console : {true, false}) {
    launcher::testing::FakeOs os;
    os.stdErrorIsConsole = console;
    launcher::writeReport(os, error);
    if (console && !ascii) {
      FUZZ_CHECK(os.stderrBytes().empty());
      FUZZ_CHECK(os.consoleText() == launcher::utf8ToUtf16(report));
      FUZZ_CHECK(fuzz::validUtf16(os.consoleText()));
    } else {
      FUZZ_CHECK(os.consoleText().empty());
      FUZZ_CHECK(os.stderrBytes() == report);
    }
  }
  return 0;
}
