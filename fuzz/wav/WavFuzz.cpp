// libFuzzer target: DecodeWav must accept or refuse any bytes without a crash, a leak or
// an out-of-range read, and what it accepts must be well formed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/WavDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::DecodedAudio out;
  std::string error;
  if (engine::DecodeWav(std::span<const uint8_t>(data, size), out, error)) {
    if (out.channels < 1 || out.channels > 2 || out.samples.empty() ||
        out.samples.size() % static_cast<size_t>(out.channels))
      std::abort();
    if (out.sampleRate < engine::kWavMinRate || out.sampleRate > engine::kWavMaxRate) std::abort();
    for (float s : out.samples)
      if (!std::isfinite(s) || s < -1.0f || s > 1.0f) std::abort();
    if (out.hasLoop && (out.loopStart >= out.loopEnd || out.loopEnd > out.frames())) std::abort();
    // What decodes re-encodes and decodes again to the same shape.
    engine::DecodedAudio again;
    if (!engine::DecodeWav(engine::EncodeWav16(out), again, error) || again.frames() != out.frames()) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
