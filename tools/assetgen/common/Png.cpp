/*
 * Compiles the stb_image_write implementation as static functions private to this file, with its
 * warnings silenced, and wraps its PNG writer.
 */
#include "tools/assetgen/common/Png.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#elif defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#endif
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#elif defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace assetgen {

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba) {
  // Four channels with a stride of width * 4 means tightly packed rows: 400 bytes for a width of
  // 100. The library returns 0 on failure.
  return stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4) != 0;
}

}  // namespace assetgen
