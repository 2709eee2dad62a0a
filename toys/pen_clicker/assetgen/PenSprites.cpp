// Pen clicker sprites: the desk the pens lie on (warm paper with a faint fibre grain
// and a soft vignette) and the pen's contact shadow (a long soft capsule).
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

using assetgen::WriteSprite;

using assetgen::Noise;
using assetgen::Rgba;
using assetgen::Smooth;

void Generate(const assetgen::Context& ctx) {
  // Desk: 9 x 16 units of a warm grey felt mat, mid-toned so both the overlay's white
  // icons and its black context-action icon read on it; grain runs across, light falls
  // from the upper left, the corners darken a little.
  WriteSprite(ctx, "pen_desk", 288, 512, 32, [](float x, float y, int w, int h) {
    float u = x / w, v = y / h;
    float grain = 0.55f * Noise(x * 0.25f, y * 3.0f, 6) + 0.45f * Noise(x, y, 2.5f);
    float light = 0.93f + 0.07f * (1 - u) * v;
    float vig = 1 - 0.10f * std::pow(std::hypot(u - 0.45f, v - 0.55f) * 1.4f, 2.0f);
    float k = light * vig * (0.975f + 0.05f * grain);
    return Rgba{0.66f * k, 0.62f * k, 0.57f * k, 1};
  });
  // Shadow: a capsule along y, 1 x 8 units, its edge blurred over a third of a unit.
  WriteSprite(ctx, "pen_shadow", 64, 512, 64, [](float x, float y, int w, int h) {
    float cx = x - w * 0.5f, cy = y - h * 0.5f;
    float half = h * 0.5f - w * 0.5f, r = w * 0.18f;
    float d = std::hypot(cx, std::max(std::fabs(cy) - half, 0.0f)) - r;
    float a = 1 - Smooth(-w * 0.12f, w * 0.30f, d);
    return Rgba{0.16f, 0.13f, 0.10f, 0.50f * a};
  });
}

}  // namespace

ASSETGEN_REGISTER("sprites/pens", Generate);
