// Paper shredder pictures: shredder_sample_photo, a landscape "photo" (hills under an
// evening sky with a low sun and a lake) that the demo tour puts on the sheet through the
// gallery. 640 x 480, 2 x 2 supersampled, deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Png.h"

namespace {

using assetgen::Smooth;

struct Rgb {
  float r, g, b;
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
// u, v in 0..1, v up.
Rgb Photo(float u, float v) {
  Rgb sky = Mix(Rgb{0.99f, 0.72f, 0.45f}, Rgb{0.36f, 0.45f, 0.78f}, Smooth(0.45f, 1.0f, v));
  const float sun = std::hypot((u - 0.66f) * 1.33f, v - 0.56f);
  sky = Mix(sky, Rgb{1.0f, 0.93f, 0.75f}, 1.0f - Smooth(0.05f, 0.075f, sun));
  sky = Mix(sky, Rgb{1.0f, 0.85f, 0.6f}, 0.35f * (1.0f - Smooth(0.07f, 0.3f, sun)));
  Rgb c = sky;
  const float far = 0.5f + 0.06f * std::sin(u * 7.0f + 1.0f) + 0.03f * std::sin(u * 19.0f);
  if (v < far) c = Mix(Rgb{0.55f, 0.45f, 0.62f}, sky, 0.35f);
  const float near = 0.38f + 0.09f * std::sin(u * 4.0f + 2.5f) + 0.02f * std::sin(u * 23.0f);
  if (v < near) c = Mix(Rgb{0.25f, 0.42f, 0.33f}, Rgb{0.38f, 0.55f, 0.36f}, Smooth(near - 0.2f, near, v));
  if (v < 0.22f) {  // the lake mirrors the sky, darker, with ripples
    const float ripple = 0.5f + 0.5f * std::sin(v * 260.0f + std::sin(u * 30.0f) * 2.0f);
    c = Mix(Mix(Rgb{0.36f, 0.45f, 0.7f}, Rgb{0.95f, 0.7f, 0.5f}, Smooth(0.0f, 0.22f, v)), Rgb{1, 0.9f, 0.75f},
            0.25f * ripple * (1.0f - Smooth(0.0f, 0.12f, std::fabs(u - 0.66f))));
  }
  return c;
}

void Generate(const assetgen::Context& ctx) {
  const int w = 640, h = 480, sub = 2;
  std::vector<uint8_t> png(size_t(w) * h * 4);
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      float acc[3] = {0, 0, 0};
      for (int sy = 0; sy < sub; ++sy)
        for (int sx = 0; sx < sub; ++sx) {
          Rgb c = Photo((px + (sx + 0.5f) / sub) / w, 1.0f - (py + (sy + 0.5f) / sub) / h);
          acc[0] += c.r, acc[1] += c.g, acc[2] += c.b;
        }
      uint8_t* o = png.data() + (size_t(py) * w + px) * 4;
      for (int k = 0; k < 3; ++k) o[k] = uint8_t(std::clamp(acc[k] / (sub * sub), 0.0f, 1.0f) * 255.0f + 0.5f);
      o[3] = 255;
    }
  const std::string base = (ctx.spritesDir() / "shredder_sample_photo").string();
  assetgen::WritePng(base + ".png", w, h, png.data());
  std::ofstream(base + ".json") << "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": 100}\n";
}

}  // namespace

ASSETGEN_REGISTER("sprites/paper_shredder", Generate);
