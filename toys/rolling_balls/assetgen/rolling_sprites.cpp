// Rolling-ball sprites: the board (a soft blue-grey felt with a fine nap and a gentle
// vignette), the balls' wrap-around textures (longitude x latitude, 2:1: glass swirls,
// candy stripes, wood grain) and the soft shadow a ball drops on the felt.
// Drawn with 2 x 2 supersampling; deterministic.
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
using assetgen::Smooth;

using assetgen::WriteSprite;

constexpr float kPi = 3.14159265f;

using Rgba = assetgen::Rgba;

// Value noise on a lattice of `cell` pixels, wrapping every `period` cells in x.
float Noise(float x, float y, float cell, int seed, int period = 1 << 20) {
  x /= cell, y /= cell;
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  auto h = [&](int a, int b) { return Hash(((a % period) + period) % period, b, seed); };
  float a = h(ix, iy), b = h(ix + 1, iy), c = h(ix, iy + 1), d = h(ix + 1, iy + 1);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// A glass marble's wrap: clear tinted glass with two ribbons of colour twisting round it.
Rgba Marble(float x, float y, int w, int h, Rgba glass, Rgba ribbon, Rgba ribbon2, int seed) {
  const float lon = x / w * 2 * kPi, lat = y / h * kPi;  // 0..2pi, 0..pi
  const float wob = 0.6f * (Noise(x, y, 24, seed, w / 24) - 0.5f);
  const float twist = std::sin(2 * lon + 3.0f * (lat - kPi / 2) + wob);
  const float twist2 = std::sin(2 * lon + kPi / 2 - 2.4f * (lat - kPi / 2) + wob * 1.3f);
  Rgba c = glass;
  c = Lerp(c, ribbon, Smooth(0.72f, 0.86f, twist));
  c = Lerp(c, ribbon2, Smooth(0.80f, 0.92f, twist2));
  const float fleck = Noise(x, y, 3, seed + 7, w / 3);
  c = Lerp(c, Rgba{1, 1, 1, 1}, Smooth(0.86f, 0.95f, fleck) * 0.35f);
  return c;
}

void Generate(const assetgen::Context& ctx) {
  // Board: 24 x 24 units of felt (covers the widest screen the toy allows); 20 px a unit.
  WriteSprite(ctx, "rolling_board", 480, 480, 20, [](float x, float y, int w, int h) {
    const float u = x / w - 0.5f, v = y / h - 0.5f;
    const float nap = 0.6f * Noise(x, y, 1.6f, 3) + 0.4f * Noise(x * 0.5f, y * 2.0f, 5, 4);
    const float cloud = Noise(x, y, 60, 5);
    const float vig = 1.0f - 0.55f * Smooth(0.08f, 0.5f, std::hypot(u * 1.6f, v));
    const float k = vig * (0.94f + 0.08f * nap) * (0.96f + 0.06f * cloud);
    return Rgba{0.36f * k, 0.47f * k, 0.55f * k, 1};
  });
  // Ball wraps: 256 x 128, longitude across, latitude up.
  WriteSprite(ctx, "ball_marble_blue", 256, 128, 100, [](float x, float y, int w, int h) {
    return Marble(x, y, w, h, Rgba{0.55f, 0.78f, 0.95f, 1}, Rgba{0.1f, 0.35f, 0.85f, 1}, Rgba{0.98f, 0.98f, 1, 1}, 11);
  });
  WriteSprite(ctx, "ball_marble_amber", 256, 128, 100, [](float x, float y, int w, int h) {
    return Marble(x, y, w, h, Rgba{0.98f, 0.78f, 0.42f, 1}, Rgba{0.85f, 0.3f, 0.1f, 1}, Rgba{1, 0.95f, 0.8f, 1}, 23);
  });
  WriteSprite(ctx, "ball_marble_green", 256, 128, 100, [](float x, float y, int w, int h) {
    return Marble(x, y, w, h, Rgba{0.6f, 0.9f, 0.72f, 1}, Rgba{0.08f, 0.55f, 0.4f, 1}, Rgba{0.95f, 0.85f, 0.3f, 1}, 37);
  });
  // Candy: six pastel segments from pole to pole, a white cap at each pole.
  WriteSprite(ctx, "ball_candy", 256, 128, 100, [](float x, float y, int w, int h) {
    const Rgba cols[3] = {{1.0f, 0.55f, 0.6f, 1}, {1.0f, 0.97f, 0.93f, 1}, {0.45f, 0.8f, 0.85f, 1}};
    const float seg = x / w * 6.0f;
    const int i = static_cast<int>(std::floor(seg)) % 3;
    const float edge = std::min(seg - std::floor(seg), std::ceil(seg) - seg);
    Rgba c = Lerp(cols[(i + 2) % 3], cols[i], Smooth(0.0f, 0.03f, edge) * 0.5f + 0.5f);
    const float lat = std::fabs(y / h - 0.5f) * 2;  // 0 equator, 1 poles
    return Lerp(c, cols[1], Smooth(0.82f, 0.86f, lat));
  });
  // Wood: rings of a turned ball, warm and slightly uneven.
  WriteSprite(ctx, "ball_wood", 256, 128, 100, [](float x, float y, int w, int h) {
    const float lat = y / h;
    const float ring = std::sin((lat * 22.0f + 2.0f * Noise(x, y, 20, 41, w / 20)) * kPi);
    const float fibre = Noise(x * 0.3f, y * 4.0f, 4, 42, 1 << 20);
    const float k = 0.5f + 0.5f * ring;
    Rgba c = Lerp(Rgba{0.80f, 0.56f, 0.33f, 1}, Rgba{0.62f, 0.38f, 0.2f, 1}, Smooth(0.2f, 0.9f, k));
    const float f = 0.92f + 0.12f * fibre;
    return Rgba{c.r * f, c.g * f, c.b * f, 1};
  });
  // Rail: the board's wooden edge, 1 unit along (scaled out in the scene) and 1.2 across,
  // its inner edge 0.12 up from the bottom (the pivot); below that the soft shadow it
  // casts on the felt, above it the rounded top of the wood catching the light.
  WriteSprite(
      ctx, "rolling_rail", 16, 96, 80,
      [](float, float y, int, int h) {
        const float u = y / h * 1.2f;  // units from the bottom
        if (u < 0.12f) return Rgba{0.04f, 0.06f, 0.08f, 0.45f * Smooth(0.0f, 0.12f, u)};
        const float t = (u - 0.12f) / 1.08f;  // 0 inner edge .. 1 outer
        const float bevel = 1.0f - std::pow(std::fabs(t * 2.6f - 0.55f), 2.0f) * 0.35f;
        const float grain = 0.94f + 0.06f * std::sin(t * 90.0f + 2.0f * std::sin(t * 13.0f));
        const float k = std::clamp(bevel, 0.55f, 1.1f) * grain;
        return Rgba{0.50f * k, 0.33f * k, 0.20f * k, 1};
      },
      0.1f);
  // Shadow: a round soft blot, 1 unit across at 128 px a unit.
  WriteSprite(ctx, "ball_shadow", 128, 128, 128, [](float x, float y, int w, int h) {
    const float d = std::hypot(x - w * 0.5f, y - h * 0.5f) / (w * 0.5f);
    const float a = 1.0f - Smooth(0.35f, 1.0f, d);
    return Rgba{0.03f, 0.05f, 0.08f, 0.7f * a};
  });
}

}  // namespace

ASSETGEN_REGISTER("sprites/rolling_balls", Generate);
