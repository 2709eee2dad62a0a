// Fuzz target: PNG decoding of outside pictures (the gallery picture of the shredder).
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::LogSetMinimumLevel(engine::LogLevel::Off);  // a line per input would fill the disk
    return true;
  }();
  (void)quiet;
  engine::TexturePtr t = engine::Texture::DecodePNG(data, size);
  if (t) {
    // Touch the decoded picture the way a canvas would.
    volatile uint32_t sink = t->GetPixel32(t->width() - 1, t->height() - 1);
    (void)sink;
  }
  return 0;
}
