// Dice sprites: the face atlases of the two dice (3 x 2 cells, cell k holding k + 1 pips,
// row 0 at the bottom; ivory with ink-dark pips, ruby with white ones), the felt of the
// tray, the table's wood, the soft shadow a die drops on the felt and the result card's
// sheen. Drawn with 2 x 2 supersampling; deterministic.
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

// Pip centres of a face of n pips, in the cell's 0..1 square.
int Pips(int n, float (*out)[2]) {
  const float l = 0.27f, m = 0.5f, h = 0.73f;
  const float all[7][2] = {{l, h}, {h, l}, {l, l}, {h, h}, {m, m}, {l, m}, {h, m}};
  static const int pick[7][6] = {{0}, {4}, {0, 1}, {0, 4, 1}, {0, 1, 2, 3}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 5, 6}};
  static const int count[7] = {0, 1, 2, 3, 4, 5, 6};
  for (int i = 0; i < count[n]; ++i) out[i][0] = all[pick[n][i]][0], out[i][1] = all[pick[n][i]][1];
  return count[n];
}

// A face atlas: each cell a slightly domed face (lighter in the middle) with round,
// sunken pips (a darker rim and a soft inner shade).
Rgba Face(float x, float y, int w, int h, Rgba body, Rgba pip, bool redOne) {
  const int cx = std::min(2, static_cast<int>(x / w * 3)), cy = std::min(1, static_cast<int>(y / h * 2));
  const float u = x / w * 3 - cx, v = y / h * 2 - cy;
  const int n = cy * 3 + cx + 1;
  const float dome = 1.0f - 0.10f * std::hypot(u - 0.5f, v - 0.5f);
  Rgba c{body.r * dome, body.g * dome, body.b * dome, 1};
  float pts[6][2];
  const int k = Pips(n, pts);
  const float r = n == 1 ? 0.13f : 0.085f;
  for (int i = 0; i < k; ++i) {
    const float d = std::hypot(u - pts[i][0], v - pts[i][1]);
    Rgba p = (redOne && n == 1) ? Rgba{0.8f, 0.1f, 0.12f, 1} : pip;
    const float inner = 0.75f + 0.25f * Smooth(0.0f, r, std::hypot(u - pts[i][0] + r * 0.3f, v - pts[i][1] - r * 0.3f));
    p = {p.r * inner, p.g * inner, p.b * inner, 1};
    c = Lerp(c, Rgba{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, 1}, 1.0f - Smooth(r, r + 0.025f, d));
    c = Lerp(c, p, 1.0f - Smooth(r - 0.012f, r + 0.004f, d));
  }
  return c;
}

void Generate(const assetgen::Context& ctx) {
  WriteSprite(ctx, "dice_faces_ivory", 384, 256, 128, [](float x, float y, int w, int h) {
    return Face(x, y, w, h, Rgba{0.97f, 0.94f, 0.87f, 1}, Rgba{0.12f, 0.12f, 0.16f, 1}, true);
  });
  WriteSprite(ctx, "dice_faces_ruby", 384, 256, 128, [](float x, float y, int w, int h) {
    return Face(x, y, w, h, Rgba{0.78f, 0.13f, 0.2f, 1}, Rgba{0.98f, 0.96f, 0.92f, 1}, false);
  });
  // Felt: deep green, a fine nap and a few cloudy patches; 6 x 8 units.
  WriteSprite(ctx, "dice_felt", 192, 256, 32, [](float x, float y, int w, int h) {
    const float nap = 0.6f * Noise(x, y, 1.3f, 5) + 0.4f * Noise(x, y, 4, 6);
    const float cloud = Noise(x, y, 40, 7);
    const float u = x / w - 0.5f, v = y / h - 0.5f;
    const float vig = 1.0f - 0.25f * Smooth(0.2f, 0.7f, std::hypot(u, v));
    const float k = vig * (0.92f + 0.1f * nap) * (0.95f + 0.08f * cloud);
    return Rgba{0.12f * k, 0.40f * k, 0.30f * k, 1};
  });
  // Table: warm oak planks running up the screen, 16 x 20 units.
  WriteSprite(ctx, "dice_table", 256, 320, 16, [](float x, float y, int, int) {
    const float plank = std::floor(x / 40.0f);
    const float seam = Smooth(0.0f, 1.5f, std::fabs(std::fmod(x, 40.0f)));
    const float grain = std::sin((x + 13.0f * plank) * 0.35f + 6.0f * Noise(x, y * 0.05f + plank * 7, 6, 9));
    const float k = (0.86f + 0.08f * grain + 0.06f * Hash(static_cast<int>(plank), 0, 3)) * (0.55f + 0.45f * seam);
    return Rgba{0.62f * k, 0.43f * k, 0.27f * k, 1};
  });
  // Shadow: a soft rounded square, 1 unit across at 96 px a unit.
  WriteSprite(ctx, "dice_shadow", 96, 96, 96, [](float x, float y, int w, int h) {
    const float qx = std::max(std::fabs(x - w * 0.5f) - w * 0.22f, 0.0f),
                qy = std::max(std::fabs(y - h * 0.5f) - h * 0.22f, 0.0f);
    const float d = std::hypot(qx, qy) / (w * 0.28f);
    const float a = 1.0f - Smooth(0.0f, 1.0f, d);
    return Rgba{0.02f, 0.06f, 0.04f, 0.6f * a};
  });
}

}  // namespace

ASSETGEN_REGISTER("sprites/dice", Generate);
