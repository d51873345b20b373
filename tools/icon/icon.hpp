// The launcher's 256x256 icon: drawn here, then written in the form the
// exe's RT_ICON / RT_GROUP_ICON resources hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace icon {

inline constexpr int size = 256;

// Straight (not premultiplied) BGRA, top row first, size * size * 4 bytes.
using Pixels = std::vector<std::uint8_t>;

Pixels draw();

// BITMAPINFOHEADER, bottom-up BGRA rows, then an all-zero AND mask.
std::vector<std::uint8_t> dib(const Pixels& pixels);

// GRPICONDIR with one entry pointing at the RT_ICON resource iconId.
std::vector<std::uint8_t> group(std::uint32_t dibSize, std::uint16_t iconId);

}  // namespace icon
