#include "system_message.hpp"

#include "utf.hpp"

namespace launcher {
namespace {

constexpr std::uint32_t kEnglishUnitedStates = 0x0409;
constexpr std::uint32_t kDefaultLanguage = 0;

}  // namespace

std::string systemMessage(Os& os, std::uint32_t code) {
  std::optional<std::u16string> text = os.formatMessage(code, kEnglishUnitedStates);
  if (!text) text = os.formatMessage(code, kDefaultLanguage);
  // "winapi error #" is the launcher's reporting contract, byte for byte:
  // tools that read its report match it.
  if (!text) return "winapi error #" + std::to_string(code);
  while (!text->empty() && (text->back() == u'\r' || text->back() == u'\n')) text->pop_back();
  return utf16ToUtf8(*text);
}

}  // namespace launcher
