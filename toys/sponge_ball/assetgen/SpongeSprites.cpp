// Sponge ball sprites: the porous sponge textures (white, tinted by each look's
// material), the birch tray the balls lie in and their soft contact shadow. Drawn with
// 2 x 2 supersampling; deterministic.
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

using assetgen::Smooth;

using assetgen::WriteSprite;

// Lattices wrap every kWrap pixels across, so the textures close seamlessly round a ball.
constexpr float kWrap = 512;

using Rgba = assetgen::Rgba;

float Hash(int x, int y, uint32_t seed, int period) {
  x = ((x % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

float Noise(float x, float y, float cell, uint32_t seed) {
  const int period = static_cast<int>(std::lround(kWrap / cell));
  x /= cell, y /= cell;
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  float a = Hash(ix, iy, seed, period), b = Hash(ix + 1, iy, seed, period), c = Hash(ix, iy + 1, seed, period),
        d = Hash(ix + 1, iy + 1, seed, period);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

float Fbm(float x, float y, float cell, uint32_t seed) {
  return 0.5f * Noise(x, y, cell, seed) + 0.3f * Noise(x, y, cell * 0.5f, seed + 1) +
         0.2f * Noise(x, y, cell * 0.25f, seed + 2);
}

// Distance to the nearest of a jittered grid of points (one per `cell` pixels), and that
// point's random value: sparse dots (glitter, bubbles, speckles).
float Dots(float x, float y, float cell, uint32_t seed, float& value) {
  const int period = static_cast<int>(std::lround(kWrap / cell));
  int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
  float best = 1e9f;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      float px = (cx + i + Hash(cx + i, cy + j, seed, period)) * cell;
      float py = (cy + j + Hash(cx + i, cy + j, seed + 7, period)) * cell;
      float d = std::hypot(x - px, y - py);
      if (d < best) best = d, value = Hash(cx + i, cy + j, seed + 13, period);
    }
  return best;
}

void Generate(const assetgen::Context& ctx) {
  // Pores: a white sponge (the material tints it) full of round holes of many sizes,
  // darker inside with a lit lower lip; wraps seamlessly around the ball (512 px = 64
  // cells of 8 across).
  auto pores = [](float cell, float big, uint32_t seed) {
    return [cell, big, seed](float x, float y, int, int) {
      float v = 0, d = Dots(x, y, cell, seed, v);
      float v2 = 0, d2 = Dots(x + 3.7f, y + 1.3f, cell * 0.5f, seed + 5, v2);
      float r = cell * (0.18f + big * v), r2 = cell * 0.5f * (0.12f + 0.25f * v2);
      float hole = 1 - Smooth(r * 0.6f, r, d), small = 1 - Smooth(r2 * 0.5f, r2, d2);
      float lip = Smooth(r * 0.7f, r, d) * (1 - Smooth(r, r * 1.35f, d));
      float grain = 0.92f + 0.08f * Fbm(x, y, 8, seed + 9);
      float k = grain * (1 - 0.38f * hole) * (1 - 0.28f * small) * (1 + 0.10f * lip);
      return Rgba{k, k, k, 1};
    };
  };
  WriteSprite(ctx, "sponge_pores", 512, 256, 256, pores(6.4f, 0.3f, 101));
  WriteSprite(ctx, "sponge_pores_coarse", 512, 256, 256, pores(10.67f, 0.32f, 111));
  // Tray: a birch tray seen from above, 5.1 x 9.6 units: a grain running along it, the
  // rim a little darker with a soft inner shadow, the corners rounded.
  WriteSprite(ctx, "sponge_tray", 512, 964, 100, [](float x, float y, int w, int h) {
    float rim = 25, r = 40;
    float cx = std::fabs(x - w * 0.5f) - (w * 0.5f - r), cy = std::fabs(y - h * 0.5f) - (h * 0.5f - r);
    float outside = std::hypot(std::max(cx, 0.0f), std::max(cy, 0.0f)) + std::min(std::max(cx, cy), 0.0f) - r;
    float inner = -outside - rim;  // > 0 inside the floor
    float grain = 0.5f + 0.5f * std::sin(x * 0.09f + 4 * Fbm(x * 0.2f, y * 0.02f, 10, 121));
    float fine = Fbm(x * 1.5f, y * 0.08f, 4, 131);
    Rgba wood{0.74f - 0.04f * grain - 0.03f * fine, 0.64f - 0.04f * grain - 0.03f * fine, 0.52f - 0.03f * grain, 1};
    // The rim is lit on its top, the floor darker right under it.
    float shade = inner > 0 ? 0.80f + 0.20f * Smooth(0, 30, inner) : 1.08f - 0.1f * Smooth(-rim, 0, inner);
    float in = 1 - Smooth(-1.5f, 1.5f, outside);
    const Rgba table{0.80f, 0.73f, 0.65f, 1};  // the table around the tray (the camera's background)
    return Rgba{table.r + (wood.r * shade - table.r) * in, table.g + (wood.g * shade - table.g) * in,
                table.b + (wood.b * shade - table.b) * in, 1};
  });
  // Shadow: a soft round pool under each ball.
  WriteSprite(ctx, "sponge_shadow", 128, 128, 128, [](float x, float y, int w, int h) {
    float r = std::hypot(x / w - 0.5f, y / h - 0.5f) * 2;
    return Rgba{0.22f, 0.16f, 0.10f, 0.45f * (1 - Smooth(0.35f, 1.0f, r))};
  });
}

}  // namespace

ASSETGEN_REGISTER("sprites/sponge_ball", Generate);
