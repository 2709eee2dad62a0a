// Slime sprites: the four looks' textures (laid flat over the blob from above), the
// cutting mat it lies on and its soft contact shadow. Drawn with 2 x 2 supersampling;
// deterministic.
//   slime_glossy  bubblegum pink, lighter swirls, fine glitter
//   slime_jelly   clear teal with small trapped bubbles
//   slime_metal   liquid silver: a studio reflection of a dome seen from above
//   slime_clay    matte lavender with a fine grain and speckles
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Sprite.h"

namespace {

using assetgen::Hash;
using assetgen::Noise;
using assetgen::Smooth;

using assetgen::WriteSprite;

using Rgba = assetgen::Rgba;

float Fbm(float x, float y, float cell, uint32_t seed) {
  return 0.5f * Noise(x, y, cell, seed) + 0.3f * Noise(x, y, cell * 0.5f, seed + 1) +
         0.2f * Noise(x, y, cell * 0.25f, seed + 2);
}

// Distance to the nearest of a jittered grid of points (one per `cell` pixels), and that
// point's random value: sparse dots (glitter, bubbles, speckles).
float Dots(float x, float y, float cell, uint32_t seed, float& value) {
  int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
  float best = 1e9f;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      float px = (cx + i + Hash(cx + i, cy + j, seed)) * cell, py = (cy + j + Hash(cx + i, cy + j, seed + 7)) * cell;
      float d = std::hypot(x - px, y - py);
      if (d < best) best = d, value = Hash(cx + i, cy + j, seed + 13);
    }
  return best;
}

void Generate(const assetgen::Context& ctx) {
  constexpr int kLook = 512;
  // Glossy: pink with slow marbled swirls and a fine glitter of warm white flecks.
  WriteSprite(ctx, "slime_glossy", kLook, kLook, 64, [](float x, float y, int, int) {
    float wx = x + 90 * Fbm(x, y, 110, 11), wy = y + 90 * Fbm(y + 37, x, 110, 12);
    float swirl = 0.5f + 0.5f * std::sin((wx * 0.6f + wy * 0.8f) * 0.03f + 6 * Fbm(wx, wy, 140, 13));
    Rgba c = Mix(Rgba{0.95f, 0.36f, 0.62f, 1}, Rgba{1.0f, 0.62f, 0.80f, 1}, Smooth(0.55f, 1.0f, swirl) * 0.7f);
    float v = 0, d = Dots(x, y, 9, 21, v);
    float fleck = (v > 0.55f ? 1 : 0) * (1 - Smooth(0.4f, 1.3f, d));
    return Mix(c, Rgba{1.0f, 0.93f, 0.86f, 1}, fleck * 0.85f);
  });
  // Jelly: a clear teal, deeper in the middle, with small bubbles (a bright rim and a
  // highlight, the inside a little lighter).
  WriteSprite(ctx, "slime_jelly", kLook, kLook, 64, [](float x, float y, int w, int h) {
    float r = std::hypot(x / w - 0.5f, y / h - 0.5f) * 2;
    Rgba c = Mix(Rgba{0.10f, 0.62f, 0.58f, 1}, Rgba{0.38f, 0.86f, 0.78f, 1}, Smooth(0.1f, 1.0f, r));
    c = Mix(c, Rgba{0.52f, 0.92f, 0.84f, 1}, Fbm(x, y, 70, 31) * 0.25f);
    float v = 0, d = Dots(x, y, 34, 41, v);
    float size = 3 + 7 * v;
    if (v > 0.45f) {
      float rim = 1 - Smooth(0.6f, 1.6f, std::fabs(d - size));
      float inner = 1 - Smooth(size - 1, size, d);
      c = Mix(c, Rgba{0.70f, 0.98f, 0.92f, 1}, inner * 0.35f);
      c = Mix(c, Rgba{0.90f, 1.0f, 0.98f, 1}, rim * 0.7f);
    }
    return c;
  });
  // Metal: a dome of polished silver seen from above, as if it mirrored a bright studio:
  // a soft window near the middle-left, a dark horizon ring, a bright rim, faint ripples.
  WriteSprite(ctx, "slime_metal", kLook, kLook, 64, [](float x, float y, int w, int h) {
    float u = x / w - 0.5f, v = y / h - 0.5f;
    float r = std::hypot(u, v) * 2, ripple = 0.04f * (Fbm(x, y, 60, 51) - 0.5f);
    float rr = r + ripple;
    float k = 0.42f + 0.5f * std::exp(-std::pow(rr / 0.3f, 2.0f)) -
              0.16f * std::exp(-std::pow((rr - 0.62f) / 0.14f, 2.0f)) + 0.5f * Smooth(0.78f, 0.95f, rr);
    float window = std::exp(-(std::pow((u + 0.16f) / 0.07f, 2.0f) + std::pow((v - 0.1f) / 0.16f, 2.0f)));
    k = std::clamp(k + 0.45f * window, 0.0f, 1.0f);
    return Rgba{0.66f * k + 0.14f, 0.70f * k + 0.15f, 0.76f * k + 0.18f, 1};
  });
  // Clay: matte lavender, a fine grain and a few darker and lighter speckles.
  WriteSprite(ctx, "slime_clay", kLook, kLook, 64, [](float x, float y, int, int) {
    float g = Fbm(x, y, 24, 61);
    Rgba c = Mix(Rgba{0.66f, 0.58f, 0.86f, 1}, Rgba{0.76f, 0.69f, 0.93f, 1}, g);
    float v = 0, d = Dots(x, y, 14, 71, v);
    float speck = 1 - Smooth(0.8f, 1.8f, d);
    if (v > 0.8f) c = Mix(c, Rgba{0.45f, 0.38f, 0.66f, 1}, speck * 0.6f);
    if (v < 0.12f) c = Mix(c, Rgba{0.92f, 0.89f, 0.98f, 1}, speck * 0.6f);
    return c;
  });
  // Table: a pale sage cutting mat, a soft grid every 64 px with a brighter line every
  // fourth, a faint mottle, light falling from the far left.
  WriteSprite(ctx, "slime_table", 1024, 1024, 64, [](float x, float y, int w, int h) {
    auto line = [](float t, float period, float width) {
      float d = std::fabs(std::remainder(t, period));
      return 1 - Smooth(width * 0.5f, width * 0.5f + 1.5f, d);
    };
    float minor = std::max(line(x, 64, 1.0f), line(y, 64, 1.0f));
    float major = std::max(line(x, 256, 2.0f), line(y, 256, 2.0f));
    float light = 0.94f + 0.06f * (1 - x / w) * (y / h);
    float mottle = 0.97f + 0.05f * Fbm(x, y, 80, 81);
    Rgba c{0.63f * light * mottle, 0.72f * light * mottle, 0.66f * light * mottle, 1};
    c = Mix(c, Rgba{0.74f, 0.82f, 0.77f, 1}, minor * 0.35f);
    return Mix(c, Rgba{0.80f, 0.87f, 0.82f, 1}, major * 0.45f);
  });
  // Shadow: a soft round pool, about 19 units across.
  WriteSprite(ctx, "slime_shadow", 256, 256, 13, [](float x, float y, int w, int h) {
    float r = std::hypot(x / w - 0.5f, y / h - 0.5f) * 2;
    return Rgba{0.20f, 0.16f, 0.18f, 0.55f * (1 - Smooth(0.55f, 1.0f, r))};
  });
}

}  // namespace

ASSETGEN_REGISTER("sprites/slime", Generate);
