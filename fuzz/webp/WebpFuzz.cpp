// libFuzzer target: a sprite file from the generated folder, however damaged, is decoded
// or refused without a crash, a leak or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::LogSetMinimumLevel(engine::LogLevel::Off);  // a line per input would fill the disk
    return true;
  }();
  (void)quiet;
  engine::TexturePtr t = engine::Texture::DecodeWebP(data, size);
  if (t) {
    if (t->width() < 1 || t->height() < 1 || t->byteSize() != size_t(t->width()) * size_t(t->height()) * 4)
      std::abort();
    volatile uint32_t sink = t->GetPixel32(t->width() - 1, t->height() - 1);
    (void)sink;
  }
  return 0;
}
