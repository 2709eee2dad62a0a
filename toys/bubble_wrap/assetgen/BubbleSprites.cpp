// Bubble wrap sprites: a whole bubble (a clear plastic dome with a soft shadow, a bright
// rim and window highlights), a burst bubble (the same film collapsed into creases with
// a torn edge) and the backdrop the sheet lies on.
// Drawn with 4 x 4 supersampling; deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"

#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Webp.h"

namespace {

using assetgen::Over;
using assetgen::Rgba;
using assetgen::RingNoise;
using assetgen::Smooth;

using Shader = Rgba (*)(float x, float y);  // x, y in -1..1, y up

void WriteSprite(const assetgen::Context& ctx, const std::string& name, int w, int h, Shader shade, float ppu) {
  constexpr int kSub = 4;
  std::vector<uint8_t> png(static_cast<size_t>(w * h * 4));
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          float x = ((px + (sx + 0.5f) / kSub) / w) * 2 - 1;
          float y = 1 - ((py + (sy + 0.5f) / kSub) / h) * 2;
          Rgba c = shade(x, y);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      size_t o = static_cast<size_t>((py * w + px) * 4);
      auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
      png[o + 0] = byte(a > 0 ? r / a : 0);
      png[o + 1] = byte(a > 0 ? g / a : 0);
      png[o + 2] = byte(a > 0 ? b / a : 0);
      png[o + 3] = byte(a / (kSub * kSub));
    }
  std::string base = (ctx.spritesDir() / name).string();
  assetgen::WritePicture((base + ".png").c_str(), w, h, png.data());
  std::ofstream(base + ".json") << "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": " << ppu << "}\n";
}

// The bubble's radius in the sprite (the rest is room for the shadow).
constexpr float kRadius = 0.86f;

Rgba WholeBubble(float x, float y) {
  Rgba out;
  // Shadow the dome casts on the sheet, down and to the right of the light.
  float sd = std::hypot(x - 0.07f, y + 0.09f) / kRadius;
  out = Over(out, {0.10f, 0.18f, 0.26f, 0.30f * (1 - Smooth(0.82f, 1.06f, sd))});
  float d = std::hypot(x, y) / kRadius;
  if (d < 1.0f) {
    float edge = 1 - Smooth(0.965f, 1.0f, d);
    // Clear film: nearly transparent in the middle, milkier towards the rim (the film is
    // seen edge-on there), a little darker on the side away from the light.
    float fres = std::pow(d, 3.0f);
    float away = std::clamp((x - y) * 0.5f + 0.5f, 0.0f, 1.0f);
    Rgba body{0.86f - 0.16f * away, 0.93f - 0.12f * away, 0.98f - 0.06f * away, (0.16f + 0.48f * fres) * edge};
    out = Over(out, body);
    // A thin bright lip where the dome meets the sheet, and a faint dark line outside it.
    float lip = Smooth(0.86f, 0.95f, d) * (1 - Smooth(0.95f, 0.99f, d));
    out = Over(out, {1, 1, 1, 0.55f * lip});
    // Window highlight: a soft oval up and to the left, a crisp core inside it.
    float hx = (x + 0.30f) / 0.30f, hy = (y - 0.34f) / 0.20f;
    float hl = std::hypot(hx * 0.8f + hy * 0.35f, hy);
    out = Over(out, {1, 1, 1, 0.55f * (1 - Smooth(0.35f, 1.0f, hl))});
    out = Over(out, {1, 1, 1, 0.85f * (1 - Smooth(0.18f, 0.34f, hl))});
    // Second, dimmer reflection as a crescent low on the right.
    float cr = std::hypot(x - 0.06f, y - 0.06f) / kRadius;
    float crescent = Smooth(0.70f, 0.80f, cr) * (1 - Smooth(0.82f, 0.92f, cr)) * Smooth(0.15f, 0.55f, (x - y) * 0.7f);
    out = Over(out, {1, 1, 1, 0.40f * crescent});
  } else {
    float ring = 1 - Smooth(1.0f, 1.04f, d);
    out = Over(out, {0.25f, 0.36f, 0.46f, 0.35f * ring});
  }
  return out;
}

Rgba BurstBubble(float x, float y) {
  Rgba out;
  float ang = std::atan2(y, x) / (2 * 3.14159265f) + 0.5f;
  float d = std::hypot(x, y) / kRadius;
  // The collapsed film: a flatter, ragged disc with a torn notch.
  float rim = 0.90f + 0.08f * RingNoise(ang, 9, 7) - 0.05f * RingNoise(ang, 23, 3);
  float tear = std::exp(-std::pow((ang - 0.62f) * 30.0f, 2.0f));
  rim -= 0.22f * tear;
  if (d > rim + 0.03f) return out;
  float edge = 1 - Smooth(rim - 0.03f, rim + 0.03f, d);
  Rgba film{0.80f, 0.87f, 0.92f, 0.30f * edge};
  out = Over(out, film);
  // Creases where the film folded as it collapsed: short straight folds at random
  // angles, each a bright ridge beside a dark valley, faded towards their ends.
  struct Fold {
    float px, py, angle, length;
  };
  static constexpr Fold kFolds[] = {{-0.20f, 0.10f, 0.30f, 0.55f}, {0.15f, -0.25f, 1.40f, 0.50f},
                                    {0.30f, 0.25f, 2.30f, 0.45f},  {-0.35f, -0.30f, 0.90f, 0.40f},
                                    {0.00f, 0.40f, 2.90f, 0.35f},  {-0.45f, 0.35f, 1.90f, 0.30f},
                                    {0.42f, -0.05f, 0.10f, 0.30f}, {0.05f, -0.05f, 2.10f, 0.60f}};
  for (const Fold& f : kFolds) {
    float dx = x - f.px, dy = y - f.py;
    float along = dx * std::cos(f.angle) + dy * std::sin(f.angle);
    float across = -dx * std::sin(f.angle) + dy * std::cos(f.angle);
    float fade = 1 - Smooth(f.length * 0.5f, f.length, std::fabs(along));
    float ridge = std::exp(-std::pow((across - 0.012f) / 0.016f, 2.0f));
    float valley = std::exp(-std::pow((across + 0.022f) / 0.022f, 2.0f));
    out = Over(out, {1, 1, 1, 0.60f * ridge * fade * edge});
    out = Over(out, {0.30f, 0.40f, 0.50f, 0.30f * valley * fade * edge});
  }
  // The crumpled lip left where the dome was.
  float lip = Smooth(rim - 0.16f, rim - 0.05f, d) * edge;
  out = Over(out, {0.95f, 0.98f, 1.0f, 0.35f * lip * (0.5f + 0.5f * RingNoise(ang, 17, 19))});
  float lipShadow = Smooth(rim - 0.26f, rim - 0.16f, d) * (1 - Smooth(rim - 0.16f, rim - 0.10f, d));
  out = Over(out, {0.25f, 0.35f, 0.45f, 0.25f * lipShadow});
  return out;
}

// The surface under the sheet: a cool grey-blue, lighter at the top, with the faint
// sheen of the flat film between the bubbles.
Rgba Backdrop(float x, float y) {
  float t = y * 0.5f + 0.5f;
  float sheen = 0.04f * std::sin((x * 0.6f + y) * 3.0f);
  return {0.47f + 0.16f * t + sheen, 0.60f + 0.14f * t + sheen, 0.70f + 0.10f * t + sheen, 1};
}

void Generate(const assetgen::Context& ctx) {
  WriteSprite(ctx, "bubble_whole", 192, 192, WholeBubble, 240);
  WriteSprite(ctx, "bubble_burst", 192, 192, BurstBubble, 240);
  WriteSprite(ctx, "bubble_backdrop", 64, 256, Backdrop, 32);
}

}  // namespace

ASSETGEN_REGISTER("sprites/bubbles", Generate);
