/*
 * Turns a picture file or its bytes into a texture no larger than a given side. LoadGalleryImage
 * checks and reads the file, DecodeGalleryImage decodes the bytes and sets filtering and clamping,
 * and FitTexture does the downscale. A read or decode failure comes back as a null texture, so
 * callers test the pointer.
 */
#include "engine/render/GalleryImage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

TexturePtr FitTexture(const TexturePtr& source, int maxSize) {
  // The averaging below assumes four bytes a pixel, so other formats come back unscaled even when
  // they are too large.
  if (!source || maxSize <= 0 || source->format() != TextureFormat::RGBA8) return source;
  const int sw = source->width(), sh = source->height();
  if (sw <= maxSize && sh <= maxSize) return source;
  // 4000 x 3000 with maxSize 512 gives k = 0.128 and 512 x 384. The clamp keeps the short side of
  // a very thin picture at 1 pixel.
  const double k = double(maxSize) / double(std::max(sw, sh));
  const int dw = std::clamp(int(double(sw) * k + 0.5), 1, maxSize);
  const int dh = std::clamp(int(double(sh) * k + 0.5), 1, maxSize);
  std::vector<uint8_t> out(size_t(dw) * size_t(dh) * 4);
  const uint8_t* px = source->pixels();
  // Each target pixel averages the source pixels its footprint covers.
  for (int y = 0; y < dh; ++y) {
    // Neighbouring footprints share their edge, so no source row is skipped or counted twice: 5
    // rows into 2 gives 0..2 and 2..5. The 64-bit product keeps large sides from overflowing.
    const int y0 = int(int64_t(y) * sh / dh), y1 = std::max(y0 + 1, int(int64_t(y + 1) * sh / dh));
    for (int x = 0; x < dw; ++x) {
      const int x0 = int(int64_t(x) * sw / dw), x1 = std::max(x0 + 1, int(int64_t(x + 1) * sw / dw));
      uint64_t acc[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = px + (size_t(sy) * size_t(sw) + size_t(x0)) * 4;
        for (int sx = x0; sx < x1; ++sx, row += 4)
          for (int c = 0; c < 4; ++c) acc[c] += row[c];
      }
      const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
      uint8_t* o = out.data() + (size_t(y) * size_t(dw) + size_t(x)) * 4;
      // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
      for (int c = 0; c < 4; ++c) o[c] = uint8_t((acc[c] + n / 2) / n);
    }
  }
  TexturePtr t = Texture::FromPixels(dw, dh, out.data());
  if (t) {
    t->filter = source->filter;
    t->wrap = source->wrap;
  }
  return t;
}

TexturePtr LoadGalleryImage(const std::string& path, int maxSize) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) {
    LogError("gallery picture not found: ", path);
    return nullptr;
  }
  const auto bytes = fs::file_size(path, ec);
  if (ec || bytes == 0 || bytes > kMaxGalleryFileBytes) {
    LogError("gallery picture is empty or larger than ", kMaxGalleryFileBytes >> 20, " MB: ", path);
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  if (!in || !in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) {
    LogError("gallery picture could not be read: ", path);
    return nullptr;
  }
  return DecodeGalleryImage(data.data(), data.size(), maxSize);
}

TexturePtr DecodeGalleryImage(const uint8_t* data, size_t size, int maxSize) {
  if (!data || size == 0 || size > kMaxGalleryFileBytes) {
    LogError("gallery picture is empty or larger than ", kMaxGalleryFileBytes >> 20, " MB");
    return nullptr;
  }
  TexturePtr picture = Texture::DecodePNG(data, size);
  if (!picture) return nullptr;
  // Set before FitTexture, which copies both settings to the scaled texture.
  picture->filter = TextureFilter::Linear;
  picture->wrap = TextureWrap::Clamp;
  return FitTexture(picture, maxSize);
}

}  // namespace engine
