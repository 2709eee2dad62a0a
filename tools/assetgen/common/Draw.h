// Drawing helpers shared by the sprite recipes: colours (straight alpha), blending,
// smoothing, signed distances and value noise. All inline and deterministic: a recipe
// gives the same bytes on every machine.
//
//   assetgen::Rgba c = assetgen::Hex(0x2A6FDB);
//   float a = 1 - assetgen::Smooth(-0.5f, 0.5f, assetgen::Circle(x, y, 0, 0, 10));
//   out = assetgen::Over(out, {c.r, c.g, c.b, a});
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// 0xRRGGBB with the given alpha.
inline Rgba Hex(uint32_t v, float a = 1.0f) {
  return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Mix with t clamped to 0..1.
inline Rgba Lerp(Rgba a, Rgba b, float t) { return Mix(a, b, std::clamp(t, 0.0f, 1.0f)); }
// Source-over of a straight-alpha colour onto a straight-alpha pixel.
inline Rgba Over(Rgba dst, Rgba src) {
  float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return {};
  auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
  return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

// Smoothstep: 0 below e0, 1 above e1, an S-curve between.
inline float Smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Signed distances (negative inside).
inline float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
// A box of half size hw x hh with corners of radius r, centred on the origin.
inline float RoundBox(float x, float y, float hw, float hh, float r) {
  float qx = std::fabs(x) - hw + r, qy = std::fabs(y) - hh + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
// Distance to the segment a-b.
inline float Segment(float x, float y, float ax, float ay, float bx, float by) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t);
}
inline float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
  return Segment(x, y, ax, ay, bx, by) - r;
}

// A hash of a lattice point in 0..1; seeds give independent lattices (seed 0 is the
// unseeded one).
inline float Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
inline float Hash(int x, int y) { return Hash(x, y, 0u); }
// Smooth value noise in 0..1 on a lattice of `cell` pixels.
inline float Noise(float x, float y, float cell, uint32_t seed) {
  x /= cell, y /= cell;
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed), c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}
inline float Noise(float x, float y, float cell) { return Noise(x, y, cell, 0u); }
// Value noise in 0..1 around a ring (angle in turns), periodic over `cells` cells.
inline float RingNoise(float turns, int cells, uint32_t seed) {
  auto hash = [seed](int i) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ seed * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return (h & 0xFFFF) / 65535.0f;
  };
  float x = turns * cells;
  int i = static_cast<int>(std::floor(x));
  float f = x - i;
  float u = f * f * (3 - 2 * f);
  int a = ((i % cells) + cells) % cells, b = (a + 1) % cells;
  return hash(a) * (1 - u) + hash(b) * u;
}

}  // namespace assetgen
