// Neon maze sprites: the tutorial hint, a glowing phone outline between two chevrons
// that says "tilt me" while its animation rocks it. Signed-distance drawing with a soft
// halo so that it reads as neon over the dark maze; deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"

#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Webp.h"

namespace {

using assetgen::RoundBox;
using assetgen::Segment;

// Distance to the hint's strokes (0 on the centre line), with (0, 0) the picture's middle.
float Strokes(float x, float y) {
  float phone = std::abs(RoundBox(x, y, 46.0f, 82.0f, 16.0f));
  float speaker = Segment(x, y, -12.0f, -66.0f, 12.0f, -66.0f);
  float button = std::abs(std::hypot(x, y - 66.0f) - 6.0f);
  float left = std::min(Segment(x, y, -84.0f, -22.0f, -104.0f, 0.0f), Segment(x, y, -104.0f, 0.0f, -84.0f, 22.0f));
  float right = std::min(Segment(x, y, 84.0f, -22.0f, 104.0f, 0.0f), Segment(x, y, 104.0f, 0.0f, 84.0f, 22.0f));
  return std::min({phone, speaker, button, left, right});
}

void TiltHint(const assetgen::Context& ctx) {
  constexpr int kSize = 256;
  constexpr float kHalfWidth = 4.5f;  // stroke half width in pixels
  std::vector<uint8_t> out(static_cast<size_t>(kSize * kSize * 4));
  for (int py = 0; py < kSize; ++py)
    for (int px = 0; px < kSize; ++px) {
      float x = px + 0.5f - kSize * 0.5f, y = py + 0.5f - kSize * 0.5f;
      float d = Strokes(x, y) - kHalfWidth;
      float core = std::clamp(0.5f - d, 0.0f, 1.0f);
      float halo = 0.55f * std::exp(-std::max(d, 0.0f) / 7.0f);
      float screen = RoundBox(x, y, 40.0f, 76.0f, 11.0f) < 0.0f ? 0.10f : 0.0f;
      float a = std::clamp(core + (1.0f - core) * std::max(halo, screen), 0.0f, 1.0f);
      // White core, cyan halo: the maze's colour grading turns the cyan with the walls.
      float r = 0.55f + 0.45f * core, g = 0.95f + 0.05f * core, b = 1.0f;
      uint8_t* o = &out[static_cast<size_t>((py * kSize + px) * 4)];
      o[0] = static_cast<uint8_t>(std::lround(r * 255));
      o[1] = static_cast<uint8_t>(std::lround(g * 255));
      o[2] = static_cast<uint8_t>(std::lround(b * 255));
      o[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  std::filesystem::create_directories(ctx.spritesDir());
  const std::string base = (ctx.spritesDir() / "neon_tilt_hint").string();
  if (!assetgen::WritePicture((base + ".png").c_str(), kSize, kSize, out.data()))
    throw std::runtime_error("cannot write " + base + ".png");
  std::ofstream(base + ".json") << "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": 256}\n";
}

}  // namespace

ASSETGEN_REGISTER("sprites/neon", TiltHint);
