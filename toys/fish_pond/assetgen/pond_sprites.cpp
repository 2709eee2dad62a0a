// Fish pond sprites, seen from above: the pebble bed under the water, three koi (a white
// one with red patches, a golden one, an ink-and-rust one), lily pads, a lily flower and
// the bank stones. Drawn with 2 x 2 supersampling from signed distances and lattice noise;
// deterministic.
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

using Rgba = assetgen::Rgba;

float Mixf(float a, float b, float t) { return a + (b - a) * t; }
Rgba MixC(Rgba a, Rgba b, float t) {
  return Rgba{Mixf(a.r, b.r, t), Mixf(a.g, b.g, t), Mixf(a.b, b.b, t), Mixf(a.a, b.a, t)};
}
// Paints b over a with coverage t.
Rgba Over(Rgba a, Rgba b, float t) {
  const float ta = std::clamp(t * b.a, 0.0f, 1.0f);
  const float outA = ta + a.a * (1 - ta);
  if (outA <= 0) return Rgba{0, 0, 0, 0};
  return Rgba{(b.r * ta + a.r * a.a * (1 - ta)) / outA, (b.g * ta + a.g * a.a * (1 - ta)) / outA,
              (b.b * ta + a.b * a.a * (1 - ta)) / outA, outA};
}

uint32_t HashU(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Hash(int x, int y, uint32_t seed = 0) { return (HashU(x, y, seed) & 0xFFFF) / 65535.0f; }

float Noise(float x, float y, float cell, uint32_t seed = 0) {
  x /= cell, y /= cell;
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed),
              d = Hash(ix + 1, iy + 1, seed);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}
float Fbm(float x, float y, float cell, uint32_t seed) {
  return 0.55f * Noise(x, y, cell, seed) + 0.3f * Noise(x, y, cell * 0.5f, seed + 1) +
         0.15f * Noise(x, y, cell * 0.25f, seed + 2);
}

// ------------------------------------------------------------------ the bed

// Rounded pebbles: the nearest and second-nearest of jittered lattice points; the gap
// between them is the sand, the distance to the nearest gives each pebble its dome.
Rgba Bed(float x, float y, int w, int h) {
  const float cell = 22.0f;
  const float gx = x / cell, gy = y / cell;
  const int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  float d1 = 1e9f, d2 = 1e9f;
  int best = 0;
  for (int oy = -1; oy <= 1; ++oy)
    for (int ox = -1; ox <= 1; ++ox) {
      const int cx = ix + ox, cy = iy + oy;
      const float sx = cx + 0.15f + 0.7f * Hash(cx, cy, 11), sy = cy + 0.15f + 0.7f * Hash(cx, cy, 12);
      // Pebbles are a little oval, each along its own angle.
      const float ang = Hash(cx, cy, 13) * 3.14159f, ca = std::cos(ang), sa = std::sin(ang);
      const float dx = gx - sx, dy = gy - sy;
      const float u = dx * ca + dy * sa, v = (-dx * sa + dy * ca) * (1.2f + 0.5f * Hash(cx, cy, 14));
      const float d = std::sqrt(u * u + v * v);
      if (d < d1) {
        d2 = d1, d1 = d, best = static_cast<int>(HashU(cx, cy, 15) & 0xFF);
      } else if (d < d2) {
        d2 = d;
      }
    }
  const float edge = d2 - d1;  // 0 on the border between two pebbles
  const float pebble = Smooth(0.06f, 0.16f, edge);
  const float dome = std::clamp(1.0f - d1 * 1.6f, 0.0f, 1.0f);
  const float tone = (best % 5) / 4.0f;
  const Rgba stones[5] = {{0.55f, 0.52f, 0.45f, 1},
                          {0.42f, 0.44f, 0.40f, 1},
                          {0.62f, 0.57f, 0.48f, 1},
                          {0.35f, 0.36f, 0.33f, 1},
                          {0.50f, 0.47f, 0.42f, 1}};
  Rgba p = stones[best % 5];
  const float shade = 0.72f + 0.38f * dome + 0.08f * (Noise(x, y, 3.0f, 21) - 0.5f) + 0.04f * tone;
  p = Rgba{p.r * shade, p.g * shade, p.b * shade, 1};
  const float grain = Noise(x, y, 1.5f, 22);
  const Rgba sand{0.36f + 0.06f * grain, 0.34f + 0.05f * grain, 0.27f + 0.04f * grain, 1};
  Rgba c = MixC(sand, p, pebble);
  // Algae in soft patches, and the pond darkening towards its edges (it gets deeper in
  // the middle, but the banks shade the rim).
  const float algae = Smooth(0.52f, 0.75f, Fbm(x, y, 90.0f, 31));
  c = MixC(c, Rgba{0.22f, 0.33f, 0.20f, 1}, 0.55f * algae);
  const float u = x / w - 0.5f, v = y / h - 0.5f;
  const float rim = Smooth(0.30f, 0.55f, std::max(std::fabs(u) * 1.05f, std::fabs(v) * 0.95f));
  const float k = 1.0f - 0.35f * rim;
  return Rgba{c.r * k, c.g * k, c.b * k, 1};
}

// ------------------------------------------------------------------ koi

// Half width of the koi's body at height t (0 = tail tip, 1 = nose), in body widths.
float BodyHalf(float t) {
  if (t < 0.18f) return 0.0f;  // the tail fin is drawn apart
  const float s = (t - 0.18f) / 0.82f;
  return 0.5f * std::pow(std::sin(3.14159f * std::pow(s, 0.75f)), 0.8f) * (0.35f + 0.65f * Smooth(0.0f, 0.5f, s));
}

struct KoiLook {
  Rgba base;
  Rgba patch;
  float patchAmount;  // 0 = none
  Rgba spots;         // small dark scales
  float spotAmount;
  float metallic;
  uint32_t seed;
};

Rgba Koi(float x, float y, int w, int h, const KoiLook& look) {
  // Body space: bx in [-0.5, 0.5] body widths across, t in [0, 1] tail to nose.
  const float bx = (x / w - 0.5f), t = y / h;
  const float bodyW = 0.55f;  // of the sprite's width
  const float half = BodyHalf(t) * bodyW;
  Rgba out{0, 0, 0, 0};
  // Tail fin: two soft lobes from the tail stalk.
  if (t < 0.32f) {
    const float s = (0.32f - t) / 0.32f;  // 0 at the stalk, 1 at the tip
    const float spread = 0.05f + 0.42f * std::pow(s, 0.9f);
    const float notch = 0.12f * Smooth(0.6f, 1.0f, s) * (1.0f - std::fabs(bx) / std::max(spread, 1e-3f));
    const float inside = Smooth(0.02f, -0.02f, std::fabs(bx) - spread) * Smooth(1.0f, 0.9f, s + notch);
    const float rays = 0.85f + 0.15f * std::sin(bx / std::max(spread, 0.01f) * 18.0f);
    Rgba fin = MixC(look.base, Rgba{1, 1, 1, 1}, 0.35f);
    fin.a = 0.55f * rays * (1.0f - 0.4f * s);
    out = Over(out, fin, inside);
  }
  // Pectoral fins: two rounded paddles just behind the head, swept back.
  for (int side = -1; side <= 1; side += 2) {
    const float fx = bx - side * 0.20f, fy = t - 0.66f;
    const float ang = side * 0.9f, ca = std::cos(ang), sa = std::sin(ang);
    const float u = fx * ca - fy * sa, v = fx * sa + fy * ca;
    const float d = std::hypot(u / 0.16f, v / 0.07f);
    Rgba fin = MixC(look.base, Rgba{1, 1, 1, 1}, 0.4f);
    fin.a = 0.6f;
    out = Over(out, fin, Smooth(1.0f, 0.8f, d) * Smooth(0.0f, 0.1f, std::fabs(bx) - half * 0.6f));
  }
  // The body itself.
  const float across = half > 0 ? bx / half : 2.0f;  // -1..1 over the body
  const float body = half > 0 ? Smooth(1.0f, 0.9f, std::fabs(across)) : 0.0f;
  if (body > 0) {
    Rgba c = look.base;
    if (look.patchAmount > -1) {
      const float n = Fbm(x, y, 40.0f, look.seed) + 0.25f * (t - 0.5f);
      c = MixC(c, look.patch, Smooth(0.52f - look.patchAmount * 0.2f, 0.56f - look.patchAmount * 0.2f, n));
    }
    if (look.spotAmount > 0) {
      const float n = Noise(x, y, 7.0f, look.seed + 7);
      c = MixC(c, look.spots, look.spotAmount * Smooth(0.68f, 0.74f, n) * Smooth(0.35f, 0.5f, t));
    }
    // Rounded back: lit along the spine, darker at the flanks; a metallic sheen moves
    // the highlight towards white.
    const float roundness = std::sqrt(std::max(0.0f, 1.0f - across * across));
    const float lightK = 0.70f + 0.38f * roundness;
    c = Rgba{c.r * lightK, c.g * lightK, c.b * lightK, 1};
    const float sheen = look.metallic * std::pow(roundness, 6.0f) * Smooth(0.3f, 0.8f, t);
    c = MixC(c, Rgba{1, 0.98f, 0.9f, 1}, sheen * 0.6f);
    // Scales: a faint diamond lattice.
    const float sc = 0.04f * std::sin(x * 1.3f + y * 0.9f) * std::sin(x * 1.3f - y * 0.9f);
    c = Rgba{c.r + sc, c.g + sc, c.b + sc, 1};
    // Eyes near the nose.
    for (int side = -1; side <= 1; side += 2) {
      const float d = std::hypot((bx - side * half * 0.62f) * w, (t - 0.9f) * h);
      c = MixC(c, Rgba{0.05f, 0.05f, 0.06f, 1}, Smooth(3.2f, 2.2f, d));
    }
    out = Over(out, c, body);
  }
  return out;
}

// ------------------------------------------------------------------ lily pads, stones

Rgba LilyPad(float x, float y, int w, int h, float hue) {
  const float cx = x - w * 0.5f, cy = y - h * 0.5f;
  const float r = std::hypot(cx, cy), R = w * 0.47f;
  const float ang = std::atan2(cy, cx);
  // The notch: a thin wedge cut to the centre.
  const float notch = std::fabs(std::remainder(ang - 1.1f, 6.2831853f));
  const float wobble = 1.0f + 0.025f * std::sin(ang * 5.0f + hue * 10.0f);
  const float inside = Smooth(R * wobble, R * wobble - 1.5f, r) * Smooth(0.06f, 0.10f, notch + 0.002f * r);
  if (inside <= 0) return Rgba{0, 0, 0, 0};
  const float veins = Smooth(0.93f, 1.0f, std::cos((ang - 1.1f) * 9.0f)) * Smooth(R * 0.1f, R * 0.3f, r);
  const float mottled = Fbm(x, y, 18.0f, 41 + static_cast<uint32_t>(hue * 100));
  Rgba c{0.20f + 0.08f * hue, 0.42f + 0.06f * mottled, 0.17f, 1};
  c = MixC(c, Rgba{0.36f, 0.56f, 0.26f, 1}, 0.35f * veins);
  const float rimK = 0.82f + 0.18f * Smooth(R, R * 0.75f, r);  // the rim curls up and darkens
  const float light = 0.92f + 0.12f * (cy - cx) / R * 0.5f;
  c = Rgba{c.r * rimK * light, c.g * rimK * light, c.b * rimK * light, 1};
  // A soft shadow edge so the pad sits on the water.
  return Rgba{c.r, c.g, c.b, inside};
}

Rgba Flower(float x, float y, int w, int h) {
  const float cx = x - w * 0.5f, cy = y - h * 0.5f;
  const float r = std::hypot(cx, cy) / (w * 0.5f), ang = std::atan2(cy, cx);
  Rgba out{0, 0, 0, 0};
  // Two rings of pointed petals, the inner one turned half a petal.
  for (int ring = 0; ring < 2; ++ring) {
    const float n = ring == 0 ? 8.0f : 8.0f, len = ring == 0 ? 0.95f : 0.68f;
    const float a = ang * n / 2.0f + ring * 0.5f * 3.14159f;
    const float petal = std::pow(std::fabs(std::cos(a)), 0.6f) * len;
    const float in = Smooth(petal, petal - 0.05f, r);
    const float along = std::clamp(r / std::max(petal, 0.01f), 0.0f, 1.0f);
    Rgba c = MixC(Rgba{1.0f, 0.97f, 0.96f, 1}, Rgba{0.95f, 0.55f, 0.68f, 1}, std::pow(along, 1.6f));
    if (ring == 1) c = MixC(c, Rgba{1, 1, 1, 1}, 0.25f);
    out = Over(out, c, in);
  }
  out = Over(out, Rgba{1.0f, 0.82f, 0.25f, 1}, Smooth(0.2f, 0.15f, r));
  return out;
}

Rgba Stone(float x, float y, int w, int h, uint32_t seed) {
  const float cx = (x - w * 0.5f) / (w * 0.5f), cy = (y - h * 0.5f) / (h * 0.5f);
  const float ang = std::atan2(cy, cx);
  const float R = 0.86f + 0.06f * std::sin(ang * 3.0f + seed) + 0.04f * std::sin(ang * 5.0f + seed * 2.0f);
  const float r = std::hypot(cx, cy);
  const float inside = Smooth(R, R - 0.04f, r);
  Rgba out{0, 0, 0, 0};
  // Contact shadow, down and to the right.
  const float sr = std::hypot(cx - 0.06f, cy + 0.08f);
  out = Over(out, Rgba{0.05f, 0.07f, 0.06f, 0.45f}, Smooth(R + 0.1f, R - 0.1f, sr));
  if (inside > 0) {
    const float dome = std::sqrt(std::max(0.0f, 1.0f - (r / R) * (r / R)));
    const float light = 0.55f + 0.45f * dome + 0.25f * (cy - cx) * 0.5f * dome;
    const float grit = Fbm(x, y, 10.0f, seed) - 0.5f;
    const float moss = Smooth(0.55f, 0.75f, Fbm(x, y, 30.0f, seed + 5)) * Smooth(0.2f, -0.4f, cy - cx);
    Rgba c{0.55f + 0.12f * grit, 0.54f + 0.11f * grit, 0.50f + 0.10f * grit, 1};
    c = Rgba{c.r * light, c.g * light, c.b * light, 1};
    c = MixC(c, Rgba{0.30f, 0.42f, 0.22f, 1}, 0.6f * moss);
    out = Over(out, c, inside);
  }
  return out;
}

void Generate(const assetgen::Context& ctx) {
  // 14 x 20 units: wider and taller than any screen shape shows at the pond's camera.
  WriteSprite(ctx, "pond_bed", 448, 640, 32, Bed);
  const KoiLook kohaku{{0.96f, 0.95f, 0.92f, 1}, {0.90f, 0.22f, 0.10f, 1}, -0.35f, {0, 0, 0, 0}, 0.0f, 0.15f, 101};
  const KoiLook ogon{{0.98f, 0.70f, 0.22f, 1}, {1.0f, 0.85f, 0.45f, 1}, 0.5f, {0, 0, 0, 0}, 0.0f, 0.8f, 202};
  const KoiLook ink{
      {0.95f, 0.93f, 0.90f, 1}, {0.92f, 0.38f, 0.12f, 1}, -0.1f, {0.08f, 0.08f, 0.10f, 1}, 0.9f, 0.1f, 303};
  WriteSprite(ctx, "koi_kohaku", 128, 256, 256,
              [&](float x, float y, int w, int h) { return Koi(x, y, w, h, kohaku); });
  WriteSprite(ctx, "koi_ogon", 128, 256, 256, [&](float x, float y, int w, int h) { return Koi(x, y, w, h, ogon); });
  WriteSprite(ctx, "koi_ink", 128, 256, 256, [&](float x, float y, int w, int h) { return Koi(x, y, w, h, ink); });
  WriteSprite(ctx, "lily_pad", 256, 256, 128, [](float x, float y, int w, int h) { return LilyPad(x, y, w, h, 0.0f); });
  WriteSprite(ctx, "lily_pad_young", 192, 192, 128,
              [](float x, float y, int w, int h) { return LilyPad(x, y, w, h, 0.6f); });
  WriteSprite(ctx, "lily_flower", 128, 128, 160, Flower);
  WriteSprite(ctx, "pond_stone", 192, 160, 96, [](float x, float y, int w, int h) { return Stone(x, y, w, h, 7); });
  WriteSprite(ctx, "pond_stone_small", 128, 128, 96,
              [](float x, float y, int w, int h) { return Stone(x, y, w, h, 13); });
}

}  // namespace

ASSETGEN_REGISTER("sprites/fish_pond", Generate);
