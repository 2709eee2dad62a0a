// Ambient sounds sprites: the night backdrop behind the mixer (a deep blue sky falling to
// teal, a scatter of faint stars and two soft glows) and the white icons of the six layers
// and the sleep timer, tinted by their images: a rain cloud, a flame, sparkles, waves, a
// drop with its ring, piano keys and a crescent moon. Signed distances, 2 x 2 samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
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

// --- distances (pixels; negative inside)
float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
float Box(float x, float y, float cx, float cy, float hw, float hh, float r) {
  const float qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t) - r;
}
float SmoothMin(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
  return b + (a - b) * h - k * h * (1 - h);
}

using Sdf = std::function<float(float x, float y)>;

void Icon(const assetgen::Context& ctx, const std::string& name, const Sdf& sdf) {
  WriteSprite(ctx, name, 128, 128, 128, [&](float x, float y, int, int) {
    return Rgba{1, 1, 1, std::clamp(0.5f - sdf(x, y), 0.0f, 1.0f)};
  });
}

float Cloud(float x, float y) {
  float d = Circle(x, y, 50, 74, 22);
  d = SmoothMin(d, Circle(x, y, 76, 80, 27), 6);
  d = SmoothMin(d, Circle(x, y, 98, 68, 17), 6);
  d = SmoothMin(d, Box(x, y, 74, 60, 38, 11, 11), 6);
  return d;
}
float Rain(float x, float y) {
  float d = Cloud(x, y + 10);
  for (int i = 0; i < 3; ++i) {
    const float cx = 50 + i * 22.0f;
    d = std::min(d, Capsule(x, y, cx + 4, 36, cx - 3, 20, 4.5f));
  }
  return d;
}
// A drop shape: round below its centre, narrowing to a tip above, the tip bent sideways.
float Teardrop(float x, float y, float cx, float cy, float r, float tipY, float lean) {
  if (y <= cy) return Circle(x, y, cx, cy, r);
  const float t = std::min(1.0f, (y - cy) / (tipY - cy));
  const float halfWidth = r * std::pow(1.0f - t, 0.9f) * (1.0f + 0.25f * std::sin(3.14159f * t));
  return std::max((std::fabs(x - cx - lean * t * t) - halfWidth) * 0.8f, y - tipY);
}
float Flame(float x, float y) {
  // The outer tongue with a gap around a smaller inner one.
  const float outer = Teardrop(x, y, 64, 44, 30, 118, 10);
  const float inner = Teardrop(x, y, 61, 36, 13, 82, -5);
  return std::min(std::max(outer, -(inner - 5.0f)), inner);
}
float Sparkle(float x, float y, float cx, float cy, float r) {
  const float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
  // A four-pointed star: the union of two thin diamonds with curved sides.
  const float k = std::pow(dx / r, 0.55f) + std::pow(dy / r, 0.55f);
  return (k - 1.0f) * r * 0.35f;
}
float Stars(float x, float y) {
  float d = Sparkle(x, y, 56, 62, 40);
  d = std::min(d, Sparkle(x, y, 96, 96, 18));
  d = std::min(d, Sparkle(x, y, 98, 34, 13));
  return d;
}
float Sea(float x, float y) {
  float d = 1e9f;
  for (int i = 0; i < 3; ++i) {
    const float base = 38 + i * 26.0f;
    const float wave = base + 7.0f * std::sin((x - 14) / 104.0f * 2 * 3.14159f * 1.5f + i * 0.6f);
    const float band = std::fabs(y - wave) - 5.5f;
    d = std::min(d, std::max(band, std::fabs(x - 64) - 48));
  }
  return d;
}
float Drops(float x, float y) {
  // A falling drop above the ring it makes.
  const float cx = 64, cy = 68;
  float drop = Circle(x, y, cx, cy, 20);
  const float tip =
      std::fabs(x - cx) - (1.0f - (y - cy) / 40.0f) * 20.0f * std::sqrt(std::max(0.0f, 1 - (y - cy) / 40.0f));
  if (y > cy) drop = std::min(drop, std::max(tip, y - (cy + 40)));
  const float ring = std::fabs(std::hypot((x - 64) / 2.6f, (y - 24) / 0.75f) - 10.0f) - 1.6f;
  return std::min(drop, ring * 2.0f);
}
float Keys(float x, float y) {
  float white = 1e9f;
  for (int i = 0; i < 4; ++i) white = std::min(white, Box(x, y, 28 + i * 24.0f, 64, 10.5f, 40, 4));
  float black = 1e9f;
  for (int i : {0, 1}) black = std::min(black, Box(x, y, 40 + i * 24.0f, 82, 7, 22, 3));
  black = std::min(black, Box(x, y, 88, 82, 7, 22, 3));
  // Black keys are cut out of the white ones, with a gap around them.
  return std::min(std::max(white, -(black - 3.0f)), black);
}
float Moon(float x, float y) { return std::max(Circle(x, y, 62, 64, 42), -Circle(x, y, 84, 80, 36)); }

Rgba Backdrop(float x, float y, int w, int h) {
  const float v = y / h, u = x / w;
  const Rgba top{0.07f, 0.09f, 0.20f, 1}, mid{0.11f, 0.15f, 0.30f, 1}, low{0.10f, 0.26f, 0.32f, 1};
  Rgba c = v > 0.5f ? Rgba{mid.r + (top.r - mid.r) * (v - 0.5f) * 2, mid.g + (top.g - mid.g) * (v - 0.5f) * 2,
                           mid.b + (top.b - mid.b) * (v - 0.5f) * 2, 1}
                    : Rgba{low.r + (mid.r - low.r) * v * 2, low.g + (mid.g - low.g) * v * 2,
                           low.b + (mid.b - low.b) * v * 2, 1};
  // Two soft glows: a moonlit haze up right, the sea's light low left.
  const float g1 = std::exp(-std::pow(std::hypot(u - 0.8f, (v - 0.82f) * 1.4f) / 0.28f, 2.0f));
  const float g2 = std::exp(-std::pow(std::hypot(u - 0.15f, (v - 0.12f) * 1.4f) / 0.35f, 2.0f));
  c.r += 0.10f * g1 + 0.02f * g2, c.g += 0.10f * g1 + 0.08f * g2, c.b += 0.16f * g1 + 0.08f * g2;
  // Stars, fewer lower down; each a tiny soft dot of its own brightness.
  const float cell = 18.0f;
  const int ix = static_cast<int>(x / cell), iy = static_cast<int>(y / cell);
  if (Hash(ix, iy, 7) < 0.22f * Smooth(0.25f, 0.9f, v)) {
    const float sx = (ix + 0.2f + 0.6f * Hash(ix, iy, 8)) * cell, sy = (iy + 0.2f + 0.6f * Hash(ix, iy, 9)) * cell;
    const float b = 0.25f + 0.55f * Hash(ix, iy, 10);
    const float s = std::exp(-std::pow(std::hypot(x - sx, y - sy) / 0.9f, 2.0f)) * b;
    c.r += s * 0.9f, c.g += s * 0.92f, c.b += s;
  }
  return c;
}

void Generate(const assetgen::Context& ctx) {
  WriteSprite(ctx, "ambient_backdrop", 540, 1170, 100, Backdrop);
  Icon(ctx, "ambient_icon_rain", Rain);
  Icon(ctx, "ambient_icon_fire", Flame);
  Icon(ctx, "ambient_icon_stars", Stars);
  Icon(ctx, "ambient_icon_sea", Sea);
  Icon(ctx, "ambient_icon_drops", Drops);
  Icon(ctx, "ambient_icon_key", Keys);
  Icon(ctx, "ambient_icon_moon", Moon);
}

}  // namespace

ASSETGEN_REGISTER("sprites/ambient_sounds", Generate);
