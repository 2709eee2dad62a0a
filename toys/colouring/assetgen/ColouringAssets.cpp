// Colouring sprites and sounds. Sprites: the tray (a warm wooden tray with a raised rim
// and a sheet of textured drawing paper in it), the brush dab (a soft round dab with
// bristle streaks), the glitter flake (a faceted hexagon with a bright facet) and the
// sparkle (a four-pointed glint). Sound: the brush loop (soft paper
// scrubbing); the sprinkle is the shared glitter_sprinkle clip. Sprites are drawn with 2 x 2 supersampling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Sprite.h"
#include "tools/assetgen/sounds/Synth.h"

namespace {

using assetgen::Hash;
using assetgen::Smooth;

using assetgen::WriteSprite;

using Rgba = assetgen::Rgba;

float ValueNoise(float x, float y) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  float a = Hash(xi, yi), b = Hash(xi + 1, yi), c = Hash(xi, yi + 1), d = Hash(xi + 1, yi + 1);
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float RoundBox(float x, float y, float hx, float hy, float r) {
  float qx = std::abs(x) - hx + r, qy = std::abs(y) - hy + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

Rgba Blend(Rgba a, Rgba b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

void Sprites(const assetgen::Context& ctx) {
  // Tray: 5.0 x 6.4 units at 100 px a unit; the rim's outer edge 4.8 x 6.2, the paper
  // 4.0 x 5.4, a soft shadow under the tray.
  WriteSprite(ctx, "colouring_tray", 500, 640, 100, [](float x, float y, int w, int h) {
    float cx = x - w * 0.5f, cy = y - h * 0.5f;
    float shadow = 1 - Smooth(-10, 14, RoundBox(cx - 4, cy + 7, 240, 310, 26));
    float outer = 1 - Smooth(-1, 1, RoundBox(cx, cy, 240, 310, 24));
    Rgba out{0.0f, 0.0f, 0.0f, 0.28f * shadow};
    // Wood: long warm grain along y, with a few darker rings.
    float grain = ValueNoise(x * 0.06f, y * 0.006f) * 0.6f + ValueNoise(x * 0.25f, y * 0.02f) * 0.4f;
    float ring = 0.5f + 0.5f * std::sin((x + 30 * ValueNoise(x * 0.01f, y * 0.004f)) * 0.09f);
    float k = 0.86f + 0.14f * grain - 0.05f * ring;
    Rgba wood{0.78f * k, 0.55f * k, 0.34f * k, 1};
    // The rim's bevel: lighter at the outer top-left edge, darker inside.
    float inner = RoundBox(cx, cy, 202, 272, 6);
    float bevel = Smooth(-14, 0, RoundBox(cx, cy, 240, 310, 24));
    wood = Blend(wood, Rgba{0.95f, 0.8f, 0.62f, 1}, 0.25f * bevel);
    float lip = 1 - Smooth(0, 10, inner);  // inner shadow where the paper sinks in
    wood = Blend(wood, Rgba{0.35f, 0.22f, 0.13f, 1}, 0.45f * lip);
    Rgba c = Blend(out, wood, outer);
    // Paper: off-white with fine tooth and a faint warm vignette.
    float paper = 1 - Smooth(-0.8f, 0.8f, RoundBox(cx, cy, 200, 270, 3));
    float tooth = 0.6f * Hash(int(x), int(y)) + 0.4f * ValueNoise(x * 0.3f, y * 0.3f);
    float vig = std::hypot(cx / 200.0f, cy / 270.0f);
    float pk = 0.985f - 0.025f * tooth - 0.035f * vig * vig;
    Rgba sheet{pk, pk * 0.985f, pk * 0.955f, 1};
    float edgeShade = 1 - Smooth(0, 8, -RoundBox(cx, cy, 200, 270, 3));
    sheet = Blend(sheet, Rgba{0.8f, 0.76f, 0.7f, 1}, 0.3f * edgeShade);
    return Blend(c, sheet, paper);
  });
  // Brush dab: 64 px, white (tinted by the stroke colour); a round body whose edge is
  // broken by bristle streaks.
  WriteSprite(ctx, "colouring_brush", 64, 64, 100, [](float x, float y, int w, int h) {
    float cx = (x - w * 0.5f) / (w * 0.5f), cy = (y - h * 0.5f) / (h * 0.5f);
    float r = std::hypot(cx, cy);
    float a = std::atan2(cy, cx);
    float streak = 0.08f * ValueNoise(a * 9.0f + 20.0f, 1.0f) + 0.05f * ValueNoise(a * 23.0f, 3.0f);
    float body = 1 - Smooth(0.72f - streak, 0.98f - streak, r);
    float tex = 0.88f + 0.12f * ValueNoise(x * 0.5f, y * 0.15f);
    return Rgba{1, 1, 1, body * tex * 0.92f};
  });
  // Glitter flake: 16 px, a hexagon with three facets of different brightness.
  WriteSprite(ctx, "colouring_flake", 16, 16, 100, [](float x, float y, int w, int h) {
    float cx = x - w * 0.5f, cy = y - h * 0.5f;
    float hex = std::max(std::abs(cx) * 0.866f + std::abs(cy) * 0.5f, std::abs(cy)) - 6.5f;
    float a = 1 - Smooth(-0.7f, 0.7f, hex);
    float ang = std::atan2(cy, cx);
    int facet = int(std::floor((ang + 3.14159f) / (2.0944f))) % 3;
    float k = facet == 0 ? 1.0f : facet == 1 ? 0.78f : 0.62f;
    float hi = std::max(0.0f, 1 - std::hypot(cx + 2, cy - 2) / 3.0f);
    float v = std::min(1.0f, k + 0.5f * hi);
    return Rgba{v, v, v, a};
  });
  // Sparkle: 64 px, a four-pointed glint with a soft halo.
  WriteSprite(ctx, "colouring_sparkle", 64, 64, 100, [](float x, float y, int w, int h) {
    float cx = (x - w * 0.5f) / (w * 0.5f), cy = (y - h * 0.5f) / (h * 0.5f);
    float ax = std::abs(cx), ay = std::abs(cy);
    float star = std::max(std::exp(-ay * 22.0f) * (1 - ax), std::exp(-ax * 22.0f) * (1 - ay));
    float halo = std::exp(-std::hypot(cx, cy) * 5.0f);
    float a = std::clamp(star + 0.7f * halo, 0.0f, 1.0f);
    return Rgba{1, 1, 0.96f, a};
  });
}

using namespace synth;

Buf BrushLoop() {
  Rng rng(1302);
  const double seconds = 2.0;
  Buf b = PinkNoise(Frames(seconds + 0.2), rng);
  BandPass(b, 2400, 0.7);
  Buf mod = SlowRandom(int(b.size()), 3.0, rng);
  Modulate(b, mod, 0.7, 0.3);
  Scale(b, 0.5);
  return CrossfadeLoop(b, Frames(seconds));
}

}  // namespace

ASSETGEN_REGISTER("sprites/colouring", Sprites);
ASSETGEN_REGISTER("sounds/colouring", [](const assetgen::Context& ctx) {
  FinishClip(ctx.soundsDir(), "colouring_brush", BrushLoop(), true, -12.0);
});
