// Line strips for the frame stream; see LineGeometry.h.
#include "engine/render/LineGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderers.h"

namespace engine {

namespace {

constexpr float kMiterLimit = 4.0f;  // a miter longer than this many half-widths is cut back

Vec3 SideOf(const Vec3& view, const Vec3& dir) {
  Vec3 s = glm::cross(view, dir);
  float l = glm::length(s);
  return l > 1e-6f ? s / l : Vec3(0.0f);
}

}  // namespace

void AppendLineGeometry(const LineRenderer& lr, const Vec3& viewDirection, const Color& tint, LineVertexColor mode,
                        std::vector<StreamVertex>& stream, std::vector<uint32_t>& indices) {
  const std::vector<Vec3>& raw = lr.positions();
  const size_t n = raw.size();
  if (n < 2) return;
  const Transform& t = lr.transform();
  auto at = [&](size_t i) { return lr.useWorldSpace ? raw[i] : t.TransformPoint(raw[i]); };
  const bool loop = lr.loop && n > 2;
  const bool varies = lr.startWidth != lr.endWidth || lr.startColor != lr.endColor;

  // Length along the line, only needed when width or colour change along it.
  float total = 0.0f;
  if (varies) {
    Vec3 prev = at(0);
    for (size_t i = 1; i <= (loop ? n : n - 1); ++i) {
      Vec3 p = at(i % n);
      total += glm::length(p - prev);
      prev = p;
    }
  }
  auto halfWidth = [&](float k) { return glm::mix(lr.startWidth, lr.endWidth, k) * 0.5f; };
  const uint32_t flatColor =
      PackRGBA8(mode == LineVertexColor::TintOnly ? tint : tint * glm::mix(lr.startColor, lr.endColor, 0.0f));
  auto colorAt = [&](float k) {
    if (!varies || mode == LineVertexColor::TintOnly) return flatColor;
    return PackRGBA8(tint * glm::mix(lr.startColor, lr.endColor, k));
  };
  auto fan = [&](const Vec3& c, const Vec3& a, const Vec3& b, float r, float u, uint32_t col, int steps, float sweep) {
    // Rim points c + (a cos s + b sin s) r for s in [0, sweep]; the centre has v = 0.5.
    const uint32_t base = uint32_t(stream.size());
    stream.push_back(StreamVertex{c, Vec2(u, 0.5f), col});
    for (int s = 0; s <= steps; ++s) {
      float ang = sweep * float(s) / float(steps);
      stream.push_back(StreamVertex{c + (a * std::cos(ang) + b * std::sin(ang)) * r, Vec2(u, 0.0f), col});
    }
    for (int s = 0; s < steps; ++s)
      for (uint32_t i : {base, base + 1 + uint32_t(s), base + 2 + uint32_t(s)}) indices.push_back(i);
  };

  // Walk the distinct points (repeats of the same position carry no direction).
  const uint32_t first = uint32_t(stream.size());
  uint32_t count = 0;
  float run = 0.0f;
  Vec3 prev = at(0), prevDir(0.0f), firstDir(0.0f), lastSide(0.0f);
  size_t i0 = 0;
  auto emitPoint = [&](const Vec3& p, const Vec3& inDir, const Vec3& outDir) {
    Vec3 s0 = SideOf(viewDirection, inDir), s1 = SideOf(viewDirection, outDir);
    Vec3 side = s0 + s1;
    float l = glm::length(side);
    float scale = 1.0f;
    if (l < 1e-3f) {
      side = glm::length(s0) > 0.5f ? s0 : s1;  // a hairpin: keep the incoming side
    } else {
      side /= l;
      float c = glm::dot(side, glm::length(s1) > 0.5f ? s1 : s0);
      scale = c > 1.0f / kMiterLimit ? 1.0f / c : kMiterLimit;
    }
    if (glm::length(side) < 0.5f) side = lastSide;
    lastSide = side;
    float k = total > 0.0f ? std::min(run / total, 1.0f) : 0.0f;
    float w = halfWidth(k) * scale;
    uint32_t col = colorAt(k);
    stream.push_back(StreamVertex{p - side * w, Vec2(k, 0.0f), col});
    stream.push_back(StreamVertex{p + side * w, Vec2(k, 1.0f), col});
    if (count > 0) {
      uint32_t a = first + 2 * (count - 1), b = a + 2;
      for (uint32_t i : {a, b, b + 1, a, b + 1, a + 1}) indices.push_back(i);
    }
    ++count;
  };
  // Find the first direction (and, for a loop, the closing one).
  for (size_t i = 1; i < n; ++i) {
    Vec3 d = at(i) - prev;
    if (glm::length(d) > 1e-7f) {
      firstDir = glm::normalize(d);
      i0 = i;
      break;
    }
  }
  if (i0 == 0) return;  // every point in one place: nothing to draw
  Vec3 closing = firstDir;
  if (loop) {
    Vec3 d = at(0) - at(n - 1);
    if (glm::length(d) > 1e-7f) closing = glm::normalize(d);
  }
  const Vec3 start = prev;
  emitPoint(start, loop ? closing : firstDir, firstDir);
  prevDir = firstDir;
  Vec3 cur = at(i0);
  run = glm::length(cur - start);
  for (size_t i = i0 + 1; i < n; ++i) {
    Vec3 p = at(i);
    Vec3 d = p - cur;
    float len = glm::length(d);
    if (len <= 1e-7f) continue;
    d /= len;
    emitPoint(cur, prevDir, d);
    if (lr.numCornerVertices > 0) {
      float k = total > 0.0f ? std::min(run / total, 1.0f) : 0.0f;
      Vec3 side = SideOf(viewDirection, d);
      fan(cur, side, glm::cross(side, viewDirection), halfWidth(k), k, colorAt(k),
          std::clamp(lr.numCornerVertices * 4, 8, 32), 2.0f * kPi);
    }
    run += len;
    prevDir = d;
    cur = p;
  }
  if (loop) {
    emitPoint(cur, prevDir, closing);
    emitPoint(start, closing, firstDir);
  } else {
    emitPoint(cur, prevDir, prevDir);
  }
  if (!loop && lr.numCapVertices > 0) {
    int steps = std::clamp(lr.numCapVertices * 2, 4, 24);
    Vec3 s0 = SideOf(viewDirection, firstDir), s1 = SideOf(viewDirection, prevDir);
    fan(start, s0, -firstDir, halfWidth(0.0f), 0.0f, colorAt(0.0f), steps, kPi);
    fan(cur, -s1, prevDir, halfWidth(1.0f), 1.0f, colorAt(1.0f), steps, kPi);
  }
}

}  // namespace engine
