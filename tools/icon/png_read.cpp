// Reads any PNG colour type and depth as 8-bit straight BGRA through libpng's
// own transforms. No gamma or colour-space handling: the stored samples are
// what ends up in the icon, as an image editor showed them.
#include "icon.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace icon {
namespace {

struct File {
  std::FILE* f;
  ~File() {
    if (f) std::fclose(f);
  }
};

// libpng reports errors through a callback that must not return; longjmp
// back to readPng, which turns the saved text into an exception.
struct Reader {
  std::string message;
};

void onError(png_structp png, png_const_charp text) {
  static_cast<Reader*>(png_get_error_ptr(png))->message = text;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

Pixels readPng(const std::string& path) {
  const auto fail = [&](const std::string& why) { return std::runtime_error(path + ": " + why); };

  File file{std::fopen(path.c_str(), "rb")};
  if (!file.f) throw fail("cannot open");
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file.f) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    throw fail("not a PNG file");

  Reader reader;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw fail("out of memory");
  }
  // Set up before setjmp: locals changed after it are indeterminate on the
  // longjmp path, so nothing below that needs freeing is a plain local.
  auto pixels = std::make_unique<Pixels>();
  auto rows = std::make_unique<std::vector<png_bytep>>();

  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw fail("broken PNG: " + reader.message);
  }
  png_init_io(png, file.f);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width != size || height != size) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw fail("is " + std::to_string(width) + "x" + std::to_string(height) + ", the icon needs " +
               std::to_string(size) + "x" + std::to_string(size));
  }

  png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);  // only acts when there is no alpha
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size * 4) png_error(png, "unexpected row size after conversion");

  pixels->resize(size * size * 4);
  for (int y = 0; y < size; ++y) rows->push_back(pixels->data() + y * size * 4);
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(*pixels);
}

}  // namespace icon
