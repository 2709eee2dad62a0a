// Paint ball sprites: the splats (a wet blob with ragged edge, radial streaks ending in
// beads and flung droplets, five shapes), the drips that run down from them, the three
// wall pictures (whitewashed bricks, a colouring page, dark slate), the floor, and the
// palette's icons (random colours on: a die; off: one drop; the picture arrows).
// Splats and drips are drawn in light greys so that a tint gives the paint its colour
// and keeps its shading. Deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Webp.h"

namespace {

using assetgen::Smooth;

constexpr float kPi = 3.14159265f;

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

Rgba Hex(uint32_t v, float a = 1.0f) {
  return {((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f, a};
}

Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Shade(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Smooth minimum: shapes that meet flow into each other like liquid.
float SMin(float a, float b, float k) {
  float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1 - h);
}

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float Hash01(int x, int y, uint32_t seed) { return (Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF); }

float ValueNoise(float x, float y, uint32_t seed) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
  float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * ux) + ((c + (d - c) * ux) - (a + (b - a) * ux)) * uy;
}

float Fbm(float x, float y, uint32_t seed, int octaves = 4) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * ValueNoise(x, y, seed + uint32_t(i) * 101u);
    norm += amp;
    x *= 2.03f;
    y *= 2.03f;
    amp *= 0.5f;
  }
  return sum / norm;  // 0..1
}

// Periodic noise around a circle (turns 0..1).
float RingNoise(float turns, int cells, uint32_t seed) {
  float x = turns * cells;
  int i = int(std::floor(x));
  float f = x - i, u = f * f * (3 - 2 * f);
  int a = ((i % cells) + cells) % cells, b = (a + 1) % cells;
  return Hash01(a, 0, seed) * (1 - u) + Hash01(b, 0, seed) * u;
}

// A small seeded generator for shape parameters.
struct Rng {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return ((s >> 8) & 0xFFFFFF) / float(0xFFFFFF);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Pixel shader: x, y in pixels (origin bottom left, y up), px = one pixel's size in the
// shader's own units where it needs one.
using Shader = std::function<Rgba(float x, float y)>;

void Write(const assetgen::Context& ctx, const std::string& name, int w, int h, int sub, float pivotX, float pivotY,
           float ppu, const Shader& shade) {
  std::vector<uint8_t> png(size_t(w) * size_t(h) * 4);
  for (int row = 0; row < h; ++row) {
    const int py = h - 1 - row;  // PNG rows run top to bottom
    for (int px = 0; px < w; ++px) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < sub; ++sy)
        for (int sx = 0; sx < sub; ++sx) {
          Rgba c = shade(px + (sx + 0.5f) / sub, py + (sy + 0.5f) / sub);
          r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
        }
      const size_t o = (size_t(row) * size_t(w) + size_t(px)) * 4;
      auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
      png[o + 0] = byte(a > 0 ? r / a : 0);
      png[o + 1] = byte(a > 0 ? g / a : 0);
      png[o + 2] = byte(a > 0 ? b / a : 0);
      png[o + 3] = byte(a / float(sub * sub));
    }
  }
  const std::string base = (ctx.spritesDir() / name).string();
  assetgen::WritePicture(base + ".png", w, h, png.data());
  std::ofstream(base + ".json") << "{\"pivot\": [" << pivotX << ", " << pivotY << "], \"pixelsPerUnit\": " << ppu
                                << "}\n";
}

// ------------------------------------------------------------------ splats

struct Streak {
  float angle, from, to, width, bead;
};
struct Drop {
  float x, y, r;
};

struct SplatShape {
  float core = 0.34f;
  uint32_t seed = 1;
  float lobes = 0.2f;
  std::vector<Streak> streaks;
  std::vector<Drop> drops;
};

SplatShape MakeSplat(int variant) {
  SplatShape s;
  Rng rng{uint32_t(variant) * 7919u + 17u};
  s.seed = uint32_t(variant) * 31u + 5u;
  s.core = 0.30f + 0.05f * rng.Next();
  s.lobes = 0.16f + 0.10f * rng.Next();
  const int streaks = 6 + int(rng.Next() * 7);
  for (int i = 0; i < streaks; ++i) {
    Streak k;
    k.angle = (i + rng.Range(-0.35f, 0.35f)) / streaks * 2 * kPi;
    k.from = s.core * 0.6f;
    k.to = rng.Range(0.50f, 0.88f);
    k.width = rng.Range(0.035f, 0.075f);
    k.bead = rng.Next() < 0.7f ? rng.Range(0.025f, 0.05f) : 0.0f;
    s.streaks.push_back(k);
  }
  const int drops = 10 + int(rng.Next() * 10);
  for (int i = 0; i < drops; ++i) {
    const float a = rng.Range(0, 2 * kPi), d = rng.Range(0.5f, 0.95f);
    s.drops.push_back({std::cos(a) * d, std::sin(a) * d, rng.Range(0.010f, 0.038f) * (1.1f - d * 0.5f)});
  }
  return s;
}

// Signed distance to the splat (negative inside), in units of the sprite's half size.
float SplatDistance(const SplatShape& s, float x, float y) {
  const float turns = std::atan2(y, x) / (2 * kPi) + 0.5f;
  const float rim = s.core * (1 + s.lobes * (RingNoise(turns, 7, s.seed) - 0.5f) * 2 +
                              0.07f * (RingNoise(turns, 19, s.seed + 3) - 0.5f));
  float d = std::hypot(x, y) - rim;
  for (const Streak& k : s.streaks) {
    const float cx = std::cos(k.angle), cy = std::sin(k.angle);
    const float along = x * cx + y * cy, across = -x * cy + y * cx;
    const float t = std::clamp((along - k.from) / (k.to - k.from), 0.0f, 1.0f);
    const float radius = k.width * (1 - 0.75f * t);
    const float px = k.from + t * (k.to - k.from);
    const float ds = std::hypot(along - px, across) - radius;
    d = SMin(d, ds, 0.05f);
    if (k.bead > 0) {
      const float bx = cx * (k.to + k.bead * 0.6f), by = cy * (k.to + k.bead * 0.6f);
      d = SMin(d, std::hypot(x - bx, y - by) - k.bead, 0.02f);
    }
  }
  for (const Drop& p : s.drops) d = std::min(d, std::hypot(x - p.x, y - p.y) - p.r);
  return d;
}

// Wet paint in greys: a soft body, darker where it thins at the edge, a glossy rim on the
// side facing the light (up and left) and a faint ripple.
Rgba PaintShade(float depth, float nx, float ny, float grain) {
  const float body = 0.84f + 0.06f * grain;
  const float thin = 1 - Smooth(0.0f, 0.05f, depth);
  const float lit = std::clamp(-nx * 0.7f + ny * 0.7f, 0.0f, 1.0f);
  const float gloss = Smooth(0.008f, 0.03f, depth) * (1 - Smooth(0.03f, 0.07f, depth)) * lit;
  const float k = std::clamp(body - 0.14f * thin + 0.16f * gloss, 0.0f, 1.0f);
  return {k, k, k, 1};
}

void Splat(const assetgen::Context& ctx, int variant) {
  const int size = 256;
  const SplatShape shape = MakeSplat(variant);
  const float unit = 2.0f / size;  // one pixel in shape units
  Write(ctx, "paint_splat_" + std::to_string(variant + 1), size, size, 3, 0.5f, 0.5f, 128.0f, [&](float px, float py) {
    const float x = px / size * 2 - 1, y = py / size * 2 - 1;
    const float d = SplatDistance(shape, x, y);
    if (d > unit) return Rgba{};
    // Normal of the paint's surface from the distance field (for the gloss).
    const float e = 0.01f;
    const float gx = SplatDistance(shape, x + e, y) - d, gy = SplatDistance(shape, x, y + e) - d;
    const float gl = std::max(1e-6f, std::hypot(gx, gy));
    Rgba c = PaintShade(-d, gx / gl, gy / gl, Fbm(x * 9 + 3, y * 9, shape.seed, 3));
    c.a = std::clamp(0.5f - d / unit, 0.0f, 1.0f);
    return c;
  });
}

// A run of paint: widest at the top (where it leaves the splat), thinning, with a bead
// at its foot. Pivot at the top centre, so a stamp hangs it down from its start.
void Drip(const assetgen::Context& ctx, int variant) {
  const int w = 32, h = 192;
  Write(ctx, "paint_drip_" + std::to_string(variant + 1), w, h, 3, 0.5f, 1.0f, 128.0f, [=](float px, float py) {
    const float x = (px - w * 0.5f) / (w * 0.5f);  // -1..1
    const float t = 1 - py / h;                    // 0 at the top, 1 at the foot
    const float wobble = 0.06f * std::sin(t * (7 + variant * 3) + variant);
    const float half = 0.55f - 0.28f * Smooth(0.0f, 0.75f, t);
    float d = std::fabs(x - wobble) - half;
    if (t > 0.82f) d = 1;  // the run ends in its bead
    const float beadY = 0.86f, beadR = 0.42f;
    const float db =
        std::hypot((x - wobble) * 1.0f, (t - beadY) * (h / float(w))) / (h / float(w)) * (h / float(w)) - beadR;
    d = SMin(d, db, 0.15f);
    if (t < 0.02f) d = std::max(d, -(t - 0.0f) * 40);  // a soft start under the splat
    const float unit = 2.0f / w;
    if (d > unit) return Rgba{};
    Rgba c = PaintShade(-d * 0.25f, x > wobble ? 1.0f : -1.0f, 0.0f, 0.5f);
    c.a = std::clamp(0.5f - d / unit, 0.0f, 1.0f);
    return c;
  });
}

// ------------------------------------------------------------------ wall pictures

constexpr int kWallW = 896, kWallH = 576;  // 14 x 9 units at 64 px a unit
constexpr float kWallPpu = 64.0f;

void Bricks(const assetgen::Context& ctx) {
  const float bw = 128, bh = 56, mortar = 7;
  Write(ctx, "paint_wall_bricks", kWallW, kWallH, 1, 0.5f, 0.5f, kWallPpu, [=](float x, float y) {
    const int row = int(std::floor(y / bh));
    const float off = (row & 1) ? bw * 0.5f : 0.0f;
    const int col = int(std::floor((x + off) / bw));
    const float lx = std::fmod(x + off, bw), ly = std::fmod(y, bh);
    const float edge = std::min(std::min(lx, bw - lx), std::min(ly, bh - ly));
    const float brickVar = Hash01(col, row, 11) * 0.06f - 0.03f;
    const float grain = Fbm(x / 9, y / 9, 3, 4);
    const float wash = Fbm(x / 160, y / 160, 7, 4);
    Rgba white = Hex(0xF2EDE5);
    // Terracotta shows through where the whitewash wore thin.
    const float wear = Smooth(0.62f, 0.78f, wash + 0.25f * (Fbm(x / 30, y / 30, 9, 3) - 0.5f));
    Rgba brick = Mix(white, Hex(0xD49A80), 0.45f * wear);
    brick = Shade(brick, 1.0f + brickVar + 0.07f * (grain - 0.5f));
    // The brick's face catches light along its top edge and darkens at its foot.
    const float bevel = Smooth(mortar, mortar + 6, edge);
    const float top = Smooth(bh - mortar - 6, bh - mortar, ly) * (ly < bh - mortar ? 1.0f : 0.0f);
    brick = Shade(brick, 1.0f + 0.05f * top - 0.06f * (1 - Smooth(mortar, mortar + 5, ly)));
    Rgba joint = Shade(Hex(0xCFC7BB), 0.95f + 0.1f * grain);
    Rgba c = Mix(joint, brick, bevel);
    // A soft darkening towards the wall's foot and edges.
    const float vign =
        1 - 0.10f * (1 - Smooth(0.0f, 260.0f, y)) - 0.05f * std::pow(std::fabs(x / kWallW * 2 - 1), 3.0f);
    return Shade(c, vign);
  });
}

// Distance to a circle's outline.
float Ring(float x, float y, float cx, float cy, float r) { return std::fabs(std::hypot(x - cx, y - cy) - r); }

void ColouringPage(const assetgen::Context& ctx) {
  Write(ctx, "paint_wall_page", kWallW, kWallH, 1, 0.5f, 0.5f, kWallPpu, [=](float wx, float wy) {
    const float fibre = Fbm(wx / 6, wy / 40, 21, 3) * 0.5f + Fbm(wx / 90, wy / 90, 23, 3) * 0.5f;
    // The drawing is made on a 1024 x 1152 sheet and shown at half size in the middle of
    // the wall (phones see its middle 7 units), the hills running on to both edges.
    constexpr float kScale = 0.5f;
    const float x = (wx - kWallW * 0.5f) / kScale + 512.0f, y = (wy - 20.0f) / kScale + 150.0f;
    Rgba paper = Shade(Hex(0xFBF7EF), 0.97f + 0.04f * fibre);
    float d = 1e9f;
    // The sun with its rays, top left.
    const float sx = 250, sy = 900;
    d = std::min(d, Ring(x, y, sx, sy, 95));
    for (int i = 0; i < 12; ++i) {
      const float a = i * (2 * kPi / 12) + 0.13f;
      const float ax = std::cos(a), ay = std::sin(a);
      const float along = (x - sx) * ax + (y - sy) * ay, across = -(x - sx) * ay + (y - sy) * ax;
      const float t = std::clamp(along, 130.0f, 185.0f);
      d = std::min(d, std::hypot(along - t, across));
    }
    // Two clouds, top right: the outline of three circles' union, cut flat at the base.
    auto cloud = [&](float cx, float cy, float s) {
      const float c1 = std::hypot(x - cx, y - cy) - 55 * s, c2 = std::hypot(x - cx - 70 * s, y - cy - 25 * s) - 70 * s;
      const float c3 = std::hypot(x - cx - 150 * s, y - cy) - 50 * s;
      return std::fabs(std::max(std::min(std::min(c1, c2), c3), (cy - 30 * s) - y));
    };
    d = std::min(d, cloud(640, 960, 1.0f));
    d = std::min(d, cloud(760, 780, 0.7f));
    // A big flower on the near hill: the outline of its petals' union and its centre.
    const float fx = 560, fy = 560;
    float petals = 1e9f;
    for (int i = 0; i < 8; ++i) {
      const float a = i * (2 * kPi / 8) + 0.2f;
      petals = std::min(petals, std::hypot(x - fx - std::cos(a) * 82, y - fy - std::sin(a) * 82) - 46);
    }
    const float head = std::min(petals, std::hypot(x - fx, y - fy) - 60);
    d = std::min(d, std::fabs(head));
    d = std::min(d, Ring(x, y, fx, fy, 42));
    // A small house on the far hill, left: walls, door and roof.
    auto box = [&](float x0, float y0, float x1, float y1) {
      const float dx = std::max(x0 - x, x - x1), dy = std::max(y0 - y, y - y1);
      return std::max(dx, dy);
    };
    auto seg = [&](float ax, float ay, float bx, float by) {
      const float vx = bx - ax, vy = by - ay;
      const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
      return std::hypot(x - ax - vx * t, y - ay - vy * t);
    };
    const float walls = box(130, 430, 330, 590);
    d = std::min(d, std::fabs(walls));
    d = std::min(d, std::fabs(box(200, 430, 255, 520)));
    d = std::min(d, seg(110, 590, 230, 690));
    d = std::min(d, seg(230, 690, 350, 590));
    d = std::min(d, seg(110, 590, 350, 590));
    // Stem and two leaves (lenses: where two circles overlap).
    const bool behindHead = head < 0;
    if (y < fy - 100 && y > 170) d = std::min(d, std::fabs(x - fx - 8 * std::sin(y * 0.02f)));
    auto leaf = [&](float cx, float cy, float ang) {
      const float nx = -std::sin(ang), ny = std::cos(ang);
      const float r = 90, off = 62;
      return std::fabs(std::max(std::hypot(x - cx - nx * off, y - cy - ny * off) - r,
                                std::hypot(x - cx + nx * off, y - cy + ny * off) - r));
    };
    d = std::min(d, leaf(fx - 62, 300, 0.5f));
    d = std::min(d, leaf(fx + 66, 250, -0.5f));
    // Rolling hills across the lower half, passing behind the house and the flower.
    auto hill = [&](float base, float amp, float freq, float phase) {
      const float fy2 = base + amp * std::sin(x * freq + phase);
      const float slope = amp * freq * std::cos(x * freq + phase);
      return std::fabs(y - fy2) / std::sqrt(1 + slope * slope);
    };
    if (walls > 6 && !behindHead) {
      d = std::min(d, hill(420, 60, 0.006f, 0.4f));
      d = std::min(d, hill(300, 45, 0.009f, 2.2f));
    }
    const float ink = 1 - Smooth(4.5f * 1.6f, 6.0f * 1.6f, d);
    return Mix(paper, Hex(0x3C3B44), ink * 0.92f);
  });
}

void Slate(const assetgen::Context& ctx) {
  Write(ctx, "paint_wall_slate", kWallW, kWallH, 1, 0.5f, 0.5f, kWallPpu, [=](float x, float y) {
    const float big = Fbm(x / 220, y / 220, 41, 4), fine = Fbm(x / 5, y / 5, 43, 2);
    const float smudge = Smooth(0.55f, 0.85f, Fbm(x / 70 + 10, y / 120, 47, 4));
    Rgba c = Shade(Hex(0x2F3B46), 0.88f + 0.22f * big + 0.06f * (fine - 0.5f));
    c = Mix(c, Hex(0x45525C), 0.35f * smudge);
    // Panel seams every 4 units.
    const float seam = std::fmod(x, 256.0f);
    const float s = std::min(seam, 256 - seam);
    c = Shade(c, 1 - 0.25f * (1 - Smooth(1.0f, 3.0f, s)));
    return c;
  });
}

void Floor(const assetgen::Context& ctx) {
  // The whole yard in one picture (32 x 24 units, a paver a unit), as the floor's
  // texture is not repeated: square pavers, each its own shade, with sunk joints.
  constexpr float kPaver = 32;
  Write(ctx, "paint_floor", 1024, 768, 1, 0.5f, 0.5f, kPaver, [=](float x, float y) {
    const int col = int(x / kPaver), row = int(y / kPaver);
    const float lx = std::fmod(x, kPaver), ly = std::fmod(y, kPaver);
    const float edge = std::min(std::min(lx, kPaver - lx), std::min(ly, kPaver - ly));
    const float grain = Fbm(x / 3, y / 3, 51, 3);
    const float shade = 0.9f + 0.12f * Hash01(col, row, 55);
    Rgba stone = Shade(Hex(0xBDB4A6), shade + 0.12f * (grain - 0.5f));
    stone = Shade(stone, 1.0f + 0.06f * (1 - Smooth(1.0f, 3.0f, edge)) * (lx < ly ? 1.0f : 0.5f));
    const Rgba joint = Shade(Hex(0x80786D), 0.9f + 0.2f * grain);
    return Mix(joint, stone, Smooth(0.6f, 1.6f, edge));
  });
}

// ------------------------------------------------------------------ palette icons

float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float vx = bx - ax, vy = by - ay;
  const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(x - ax - vx * t, y - ay - vy * t) - r;
}

float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float dx = std::fabs(x - cx) - hw + r, dy = std::fabs(y - cy) - hh + r;
  return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - r;
}

using Distance = std::function<float(float, float)>;

void IconSprite(const assetgen::Context& ctx, const std::string& name, const Distance& dist) {
  Write(ctx, name, 128, 128, 2, 0.5f, 0.5f, 100.0f, [&](float x, float y) {
    const float d = dist(x, y);
    return Rgba{1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f)};
  });
}

void Icons(const assetgen::Context& ctx) {
  // Random colours on: a die showing five.
  IconSprite(ctx, "paint_random_on", [](float x, float y) {
    float d = std::fabs(RoundBox(x, y, 64, 64, 46, 46, 16)) - 6;
    const float pips[5][2] = {{40, 88}, {88, 88}, {64, 64}, {40, 40}, {88, 40}};
    for (auto& p : pips) d = std::min(d, std::hypot(x - p[0], y - p[1]) - 9);
    return d;
  });
  // Random colours off: one drop of paint.
  IconSprite(ctx, "paint_random_off", [](float x, float y) {
    // A round foot and a point whose sides meet the circle where they touch it.
    const float r = 34, apex = 64, tanA = 0.6245f, cosA = 0.8480f, touch = 18;
    const float cx = std::fabs(x - 64), cy = y - 46;
    const float circle = std::hypot(cx, cy) - r;
    const float cone = std::max((cx - (apex - cy) * tanA) * cosA, touch - cy);
    return std::min(circle, cone);
  });
  IconSprite(ctx, "paint_arrow_left", [](float x, float y) {
    return std::min(Capsule(x, y, 78, 100, 44, 64, 9), Capsule(x, y, 44, 64, 78, 28, 9));
  });
  IconSprite(ctx, "paint_arrow_right", [](float x, float y) {
    return std::min(Capsule(x, y, 50, 100, 84, 64, 9), Capsule(x, y, 84, 64, 50, 28, 9));
  });
}

void GeneratePaintBallSprites(const assetgen::Context& ctx) {
  for (int i = 0; i < 5; ++i) Splat(ctx, i);
  for (int i = 0; i < 2; ++i) Drip(ctx, i);
  Bricks(ctx);
  ColouringPage(ctx);
  Slate(ctx);
  Floor(ctx);
  Icons(ctx);
}

}  // namespace

ASSETGEN_REGISTER("sprites/paint_ball", GeneratePaintBallSprites);
