// Popcorn sprites: the kitchen wall behind the stove (warm cream tiles with soft grout
// lines and a glow where the light falls), the stove's glass top (near black with a
// faint sheen), the burner's orange glow under the pan and the soft shadow of the pan.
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
using assetgen::Noise;
using assetgen::Smooth;

using assetgen::WriteSprite;

using Rgba = assetgen::Rgba;

void Generate(const assetgen::Context& ctx) {
  // Wall: 40 x 30 units of square tiles (2 units a side), lit from above the stove.
  WriteSprite(ctx, "popcorn_wall", 480, 360, 12, [](float x, float y, int w, int h) {
    const float tile = 24.0f;
    const float gx = std::fmod(x, tile), gy = std::fmod(y, tile);
    const float grout = 1.0f - Smooth(0.6f, 1.6f, std::min({gx, gy, tile - gx, tile - gy}));
    const float u = x / w - 0.5f, v = y / h - 0.35f;
    const float glow = 1.0f - 0.45f * Smooth(0.05f, 0.75f, std::hypot(u * 1.2f, v * 1.1f));
    const float tint = 0.96f + 0.05f * Hash(static_cast<int>(x / tile), static_cast<int>(y / tile), 5);
    const float mottle = 0.97f + 0.03f * Noise(x, y, 9, 6);
    Rgba tileC{0.93f, 0.86f, 0.74f, 1}, groutC{0.74f, 0.68f, 0.6f, 1};
    const float k = glow * tint * mottle;
    return Rgba{(tileC.r + (groutC.r - tileC.r) * grout) * k, (tileC.g + (groutC.g - tileC.g) * grout) * k,
                (tileC.b + (groutC.b - tileC.b) * grout) * k, 1};
  });
  // Stove top: 30 x 16 units of dark glass, a faint diagonal sheen.
  WriteSprite(ctx, "popcorn_stove", 480, 256, 16, [](float x, float y, int w, int h) {
    const float u = x / w, v = y / h;
    const float sheen = 0.06f * std::exp(-std::pow((u - v * 0.6f - 0.25f) * 5.0f, 2.0f));
    const float k = 0.1f + sheen + 0.015f * Noise(x, y, 3, 8);
    return Rgba{k, k * 1.02f, k * 1.08f, 1};
  });
  // Burner: a glowing ring, 7 units across, fading out at both edges.
  WriteSprite(ctx, "popcorn_burner", 224, 224, 32, [](float x, float y, int w, int h) {
    const float r = std::hypot(x - w * 0.5f, y - h * 0.5f) / (w * 0.5f);
    const float ring = std::exp(-std::pow((r - 0.78f) / 0.09f, 2.0f));
    const float halo = 0.35f * std::exp(-std::pow((r - 0.78f) / 0.22f, 2.0f));
    const float a = std::clamp(ring + halo, 0.0f, 1.0f);
    return Rgba{1.0f, 0.42f + 0.35f * ring, 0.1f + 0.2f * ring, a};
  });
  // Pan shadow: a soft disc, 7 units across.
  WriteSprite(ctx, "popcorn_pan_shadow", 128, 128, 18, [](float x, float y, int w, int h) {
    const float r = std::hypot(x - w * 0.5f, y - h * 0.5f) / (w * 0.5f);
    return Rgba{0, 0, 0, 0.7f * (1.0f - Smooth(0.6f, 1.0f, r))};
  });
}

}  // namespace

ASSETGEN_REGISTER("sprites/popcorn", Generate);
