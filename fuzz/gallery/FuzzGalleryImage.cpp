// Fuzz target: a picture from the user's gallery as the shredder gets it (the file's
// bytes -> capped, decoded, scaled to 512 on its longer side), and the scaler on its own
// down to a size the first byte picks. Both must keep the picture's shape within a pixel
// and never exceed the size asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/GalleryImage.h"

namespace {

void CheckFit(const engine::Texture& source, const engine::Texture& fitted, int maxSize) {
  const int sw = source.width(), sh = source.height(), w = fitted.width(), h = fitted.height();
  if (w < 1 || h < 1) std::abort();
  if (std::max(sw, sh) <= maxSize) {
    if (w != sw || h != sh) std::abort();  // a picture that fits stays as it is
    return;
  }
  // The longer side becomes maxSize; the other keeps the ratio (rounded, at least 1).
  const bool wide = sw >= sh;
  if ((wide ? w : h) != maxSize) std::abort();
  const double want = double(wide ? sh : sw) * double(maxSize) / double(std::max(sw, sh));
  if (double(wide ? h : w) < std::max(1.0, want) - 1.0 || double(wide ? h : w) > want + 1.0) std::abort();
  // Every pixel is readable.
  volatile uint32_t sink = fitted.GetPixel32(w - 1, h - 1) ^ fitted.GetPixel32(0, 0);
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::LogSetMinimumLevel(engine::LogLevel::Off);  // a line per input would fill the disk
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const int smaller = 1 + data[0] % 96;
  engine::TexturePtr source = engine::Texture::DecodePNG(data + 1, size - 1);
  engine::TexturePtr picture = engine::DecodeGalleryImage(data + 1, size - 1, 512);
  if (bool(source) != bool(picture)) std::abort();  // the gallery reads what the decoder reads
  if (!source) return 0;
  CheckFit(*source, *picture, 512);
  if (engine::TexturePtr small = engine::FitTexture(source, smaller)) CheckFit(*source, *small, smaller);
  return 0;
}
