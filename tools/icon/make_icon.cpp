// make_icon DIB_OUT GROUP_OUT
//
// Writes the drawn icon's image resource (a DIB without file header) and the
// group icon directory that points at it, for the resource script to embed
// raw. A vendor's own icon replaces the image's pixels when the packer fills
// the template (java/packer/src/vrelrt/packer/PngIcon.java).
#include "icon.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>

namespace icon {

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(v & 0xff);
  out.push_back((v >> 8) & 0xff);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> dib(const Pixels& pixels) {
  constexpr std::uint32_t xorBytes = size * size * 4;
  // 1 bpp rows padded to 32 bits, for the doubled height the header claims:
  // an icon DIB's height counts the colour image and the mask together.
  constexpr std::uint32_t maskBytes = (size + 31) / 32 * 4 * size * 2;
  std::vector<std::uint8_t> out;
  out.reserve(40 + xorBytes + maskBytes);
  put32(out, 40);
  put32(out, size);
  put32(out, size * 2);
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, 0);   // BI_RGB
  put32(out, xorBytes);
  put32(out, 0);  // x pixels per metre
  put32(out, 0);  // y pixels per metre
  put32(out, 0);  // colours used
  put32(out, 0);  // colours important
  for (int y = size - 1; y >= 0; --y)
    out.insert(out.end(), pixels.begin() + y * size * 4, pixels.begin() + (y + 1) * size * 4);
  // All zero: with 32 bpp the alpha channel alone decides transparency.
  out.resize(out.size() + maskBytes, 0);
  return out;
}

std::vector<std::uint8_t> group(std::uint32_t dibSize, std::uint16_t iconId) {
  std::vector<std::uint8_t> out;
  put16(out, 0);  // reserved
  put16(out, 1);  // type: icon
  put16(out, 1);  // count
  out.push_back(0);  // width 256
  out.push_back(0);  // height 256
  out.push_back(0);  // colour count: not palettised
  out.push_back(0);  // reserved
  put16(out, 1);   // planes
  put16(out, 32);  // bits per pixel
  put32(out, dibSize);
  put16(out, iconId);
  return out;
}

}  // namespace icon

namespace {

constexpr std::uint16_t iconResourceId = 3;

void write(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error(std::string(path) + ": cannot write");
}

int usage() {
  std::cerr << "usage: make_icon DIB_OUT GROUP_OUT\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int arg = 1;
  if (argc != 3) return usage();
  try {
    const auto image = icon::dib(icon::draw());
    write(argv[arg], image);
    write(argv[arg + 1], icon::group(std::uint32_t(image.size()), iconResourceId));
  } catch (const std::exception& e) {
    std::cerr << "make_icon: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
