/*
 * Chooses between lossy and lossless WebP for a picture and writes the result. EncodePicture
 * examines the pixels and calls Encode once or twice, keeping the smaller result when both were
 * made. Encode does the libwebp work in memory, so WritePicture opens its file only after encoding
 * has succeeded.
 */
#include "tools/assetgen/common/Webp.h"

#include <webp/encode.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

namespace assetgen {
namespace {
constexpr size_t kFlatColours = 256;
}  // namespace

namespace {

std::vector<uint8_t> Encode(int width, int height, const uint8_t* rgba, bool lossy) {
  WebPConfig config;
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, kSpriteQuality))
    throw std::runtime_error("WebP encoder version mismatch");
  config.method = 6;  // slowest, smallest; the encoder is single-threaded, so its bytes repeat
  if (lossy) {
    config.use_sharp_yuv = 1;  // colour edges stay crisp
  } else {
    // Turns lossless mode on and replaces the quality and method set above.
    WebPConfigLosslessPreset(&config, 9);
    config.exact = 1;
  }
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) throw std::runtime_error("WebP encoder version mismatch");
  picture.width = width;
  picture.height = height;
  // Must be set before the import, which fills either the ARGB or the YUV planes according to it.
  picture.use_argb = lossy ? 0 : 1;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  int ok = 0;
  if (lossy) {
    // The colours alone: no alpha plane to store.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t p = 0, q = 0; q < rgb.size(); p += 4, q += 3) {
      rgb[q] = rgba[p];
      rgb[q + 1] = rgba[p + 1];
      rgb[q + 2] = rgba[p + 2];
    }
    ok = WebPPictureImportRGB(&picture, rgb.data(), width * 3);
  } else {
    ok = WebPPictureImportRGBA(&picture, rgba, width * 4);
  }
  ok = ok && WebPEncode(&config, &picture);
  // The error code and the bytes are taken out first, then both library buffers are released, and
  // only then may it throw, so no path leaks.
  const int error = picture.error_code;
  WebPPictureFree(&picture);
  std::vector<uint8_t> out;
  if (ok) out.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  if (!ok) throw std::runtime_error("WebP encoding failed (error " + std::to_string(error) + ")");
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePicture(int width, int height, const uint8_t* rgba) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  bool opaque = true;
  // Looks at the alpha bytes alone and stops at the first that is not 255.
  for (size_t i = 3; i < pixels * 4 && opaque; i += 4) opaque = rgba[i] == 255;
  // The lossy path drops alpha, so a picture with transparency must never reach it.
  if (!opaque) return Encode(width, height, rgba, false);
  std::vector<uint8_t> lossy = Encode(width, height, rgba, true);
  // Flat art (a white block, a plain fill) stays exact where lossless is no larger.
  std::unordered_set<uint32_t> colours;
  // Stops at the 257th distinct colour, which already rules out flat art.
  for (size_t p = 0; p < pixels && colours.size() <= kFlatColours; ++p) {
    uint32_t c;
    // Copying avoids an unaligned read; byte order is irrelevant, as the values are only compared
    // for equality.
    std::memcpy(&c, rgba + p * 4, 4);
    colours.insert(c);
  }
  if (colours.size() <= kFlatColours) {
    std::vector<uint8_t> exact = Encode(width, height, rgba, false);
    // A tie goes to the exact version.
    if (exact.size() <= lossy.size()) return exact;
  }
  return lossy;
}

// A failed encode throws, while a failed write returns false.
bool WritePicture(const std::string& path, int width, int height, const uint8_t* rgba) {
  const std::vector<uint8_t> bytes = EncodePicture(width, height, rgba);
  std::ofstream f(std::filesystem::path(path).replace_extension(".webp"), std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace assetgen
