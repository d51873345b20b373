// The build's key-file reader. Input: the file's content.
#include <regex>
#include <string>

#include "check.hpp"
#include "key_file.hpp"
#include "key_rule.hpp"

namespace {

const std::string kName = "fuzz.key";

// Exactly four lines, each ended by LF, with no CR but one right before it.
bool wellFormed(const std::string& content) {
  int lines = 0;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\n', start);
    if (end == std::string::npos) return false;
    std::size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    if (content.find('\r', start) < stop) return false;
    ++lines;
    start = end + 1;
  }
  return lines == 4;
}

bool hasLineBreak(const std::string& field) { return field.find_first_of("\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content = fuzz::bytes(data, size);
  const launcher::Result<launcher::KeyFields> key = launcher::parseKeyFile(kName, content);
  if (!key.ok()) {
    // The refusal names the file and the fault, never a byte of the content:
    // a fault of the lines, or one of the key rule's own texts.
    static const std::regex lines("key file fuzz\\.key: (has [0-9]+ lines, expected 4|line [0-9]+ is not ended by a "
                                  "line feed|line [0-9]+ holds a carriage return)");
    const std::string& text = key.error().text;
    bool ruleFault = false;
    for (int f = 1; f <= static_cast<int>(launcher::KeyFault::last); ++f) {
      ruleFault = ruleFault || text == "key file fuzz.key: " + launcher::keyFaultText(static_cast<launcher::KeyFault>(f));
    }
    FUZZ_CHECK(ruleFault ? wellFormed(content) : std::regex_match(text, lines) && !wellFormed(content));
    return 0;
  }
  FUZZ_CHECK(wellFormed(content));

  const launcher::KeyFields& fields = key.value();
  for (const std::string* field : {&fields.algorithm, &fields.keysize, &fields.ivsize, &fields.password}) {
    FUZZ_CHECK(!hasLineBreak(*field));
  }
  const std::string written =
      fields.algorithm + "\r\n" + fields.keysize + "\r\n" + fields.ivsize + "\r\n" + fields.password + "\r\n";
  const launcher::Result<launcher::KeyFields> again = launcher::parseKeyFile(kName, written);
  FUZZ_CHECK(again.ok());
  FUZZ_CHECK(again.value().algorithm == fields.algorithm);
  FUZZ_CHECK(again.value().keysize == fields.keysize);
  FUZZ_CHECK(again.value().ivsize == fields.ivsize);
  FUZZ_CHECK(again.value().password == fields.password);
  return 0;
}
