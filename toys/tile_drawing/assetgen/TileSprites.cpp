// Tile drawing sprites: the board the tile lies on (a soft linen backdrop with a raised
// white tile and its shadow), the blank canvas (clear, so the grid lines show through
// until paint covers them) and one grid overlay per size (2 to 5 cells a side: fine
// slate lines, the outer frame a little stronger). Drawn with 2 x 2 supersampling.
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

using Rgba = assetgen::Rgba;

// Signed distance to a rounded box centred at the origin (half size hx, hy; radius r).
float RoundBox(float x, float y, float hx, float hy, float r) {
  float qx = std::abs(x) - hx + r, qy = std::abs(y) - hy + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

void Generate(const assetgen::Context& ctx) {
  // Board: 12 x 12 units at 40 px a unit; the tile (3.6 units plus a 0.12 rim) in the
  // middle, lifted by a soft shadow falling down and right.
  WriteSprite(ctx, "tile_board", 480, 480, 40, [](float x, float y, int w, int h) {
    float u = x / w, v = y / h;
    float weave = 0.5f * Hash(int(x), int(y * 0.5f)) + 0.5f * Hash(int(x * 0.5f), int(y));
    float vig = 1 - 0.12f * std::pow(std::hypot(u - 0.5f, v - 0.55f) * 1.5f, 2.0f);
    float k = vig * (0.985f + 0.03f * weave);
    Rgba c{0.91f * k, 0.88f * k, 0.84f * k, 1};
    float cx = x - w * 0.5f, cy = y - h * 0.5f;
    const float half = 3.84f * 40 * 0.5f;
    float shadow = 1 - Smooth(-6, 22, RoundBox(cx - 5, cy + 8, half, half, 14));
    c.r *= 1 - 0.22f * shadow, c.g *= 1 - 0.22f * shadow, c.b *= 1 - 0.2f * shadow;
    float tile = 1 - Smooth(-0.8f, 0.8f, RoundBox(cx, cy, half, half, 12));
    float rim = Smooth(-5, 0, RoundBox(cx, cy, half, half, 12));
    Rgba white{0.995f - 0.04f * rim, 0.99f - 0.04f * rim, 0.98f - 0.035f * rim, 1};
    return Rgba{c.r + (white.r - c.r) * tile, c.g + (white.g - c.g) * tile, c.b + (white.b - c.b) * tile, 1};
  });
  // Canvas: clear, 360 x 360 pixels over 3.6 units.
  WriteSprite(ctx, "tile_canvas", 360, 360, 100, [](float, float, int, int) { return Rgba{1, 1, 1, 0}; });
  // Grids: 720 px over 3.6 units; lines 2 px, the frame 4 px.
  for (int n = 2; n <= 5; ++n)
    WriteSprite(ctx, "tile_grid_" + std::to_string(n), 720, 720, 200, [n](float x, float y, int w, int) {
      const float cell = float(w) / float(n);
      float dx = std::abs(x - std::round(x / cell) * cell), dy = std::abs(y - std::round(y / cell) * cell);
      float line = 1 - Smooth(0.6f, 1.6f, std::min(dx, dy));
      float edge = std::min(std::min(x, float(w) - x), std::min(y, float(w) - y));
      float frame = 1 - Smooth(1.5f, 3.5f, edge);
      float a = std::max(0.32f * line, 0.5f * frame);
      return Rgba{0.36f, 0.40f, 0.50f, a};
    });
}

}  // namespace

ASSETGEN_REGISTER("sprites/tile_drawing", Generate);
