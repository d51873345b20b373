/*
 * Unmasks each field by XOR with its mask, byte by byte, then joins the four into the block the
 * child reads, a separate copy that needs its own wipe.
 */
#include "key_block.hpp"

#include "wipe.hpp"

namespace launcher {

KeyText::~KeyText() { wipe(); }

void KeyText::wipe() {
  // The member wipe hides the free function of that name, hence the qualified call.
  for (std::string* field : {&algorithm, &keysize, &ivsize, &password}) launcher::wipe(*field);
}

void revealText(const MaskedText& text, std::string& plain) {
  plain.assign(text.size, '\0');
  for (std::size_t i = 0; i < text.size; ++i) plain[i] = static_cast<char>(text.masked[i] ^ text.mask[i]);
}

void revealKey(const VrelKey& record, KeyText& fields) {
  revealText(record.algorithm, fields.algorithm);
  revealText(record.keysize, fields.keysize);
  revealText(record.ivsize, fields.ivsize);
  revealText(record.password, fields.password);
}

void composeKey(const KeyText& fields, std::string& key) {
  key.clear();
  // The 8 is four CR LF pairs of two bytes.
  key.reserve(fields.algorithm.size() + fields.keysize.size() + fields.ivsize.size() + fields.password.size() + 8);
  for (const std::string* field : {&fields.algorithm, &fields.keysize, &fields.ivsize, &fields.password}) {
    key += *field;
    key += "\r\n";
  }
}

}  // namespace launcher
