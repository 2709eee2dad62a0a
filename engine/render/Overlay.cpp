// OverlayBatch: screen-space quads and triangles merged into runs of texture and clip.
#include "engine/render/Overlay.h"

#include <algorithm>

#include "engine/render/Hash.h"
#include "engine/render/Sprite.h"

namespace engine {

void OverlayBatch::Clear(int screenWidth, int screenHeight) {
  vertices_.clear();
  indices_.clear();
  commands_.clear();
  clipStack_.clear();
  screenW_ = screenWidth;
  screenH_ = screenHeight;
}

Vec4 OverlayBatch::currentClip() const { return clipStack_.empty() ? Vec4(0, 0, -1, -1) : clipStack_.back(); }

void OverlayBatch::PushClip(const Vec4& r) {
  Vec4 c = r;
  if (!clipStack_.empty()) {
    const Vec4& p = clipStack_.back();
    float x0 = std::max(p.x, r.x), y0 = std::max(p.y, r.y);
    float x1 = std::min(p.x + p.z, r.x + r.z), y1 = std::min(p.y + p.w, r.y + r.w);
    c = Vec4(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
  }
  c.z = std::max(c.z, 0.0f);
  c.w = std::max(c.w, 0.0f);
  clipStack_.push_back(c);
}

void OverlayBatch::PopClip() {
  if (!clipStack_.empty()) clipStack_.pop_back();
}

OverlayBatch::Command& OverlayBatch::CommandFor(const Texture* texture, uint32_t addIndices) {
  Vec4 clip = currentClip();
  if (commands_.empty() || commands_.back().texture != texture || commands_.back().clip != clip)
    commands_.push_back(Command{texture, clip, uint32_t(indices_.size()) - addIndices, 0});
  commands_.back().indexCount += addIndices;
  return commands_.back();
}

void OverlayBatch::AddQuad(const Texture* texture, Vec2 mn, Vec2 mx, Vec4 uv, const Color& tint) {
  const Vec2 corners[4] = {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}};
  const Vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
  AddQuad(texture, corners, uvs, tint);
}

void OverlayBatch::AddQuad(const Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], const Color& tint) {
  if (tint.a <= 0.0f) return;
  if (!clipStack_.empty() && (clipStack_.back().z <= 0.0f || clipStack_.back().w <= 0.0f)) return;
  uint32_t base = uint32_t(vertices_.size());
  uint32_t col = PackRGBA8(tint);
  for (int i = 0; i < 4; ++i) vertices_.push_back(OverlayVertex{corners[i], uvs[i], col});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  CommandFor(texture, 6);
}

void OverlayBatch::AddTriangles(const Texture* texture, const OverlayVertex* v, size_t vertexCount, const uint16_t* idx,
                                size_t indexCount) {
  if (!v || !idx || vertexCount == 0 || indexCount < 3) return;
  uint32_t base = uint32_t(vertices_.size());
  vertices_.insert(vertices_.end(), v, v + vertexCount);
  size_t n = indexCount - indexCount % 3;
  uint32_t added = 0;
  for (size_t i = 0; i < n; i += 3) {
    if (idx[i] >= vertexCount || idx[i + 1] >= vertexCount || idx[i + 2] >= vertexCount) continue;
    for (size_t k = 0; k < 3; ++k) indices_.push_back(base + idx[i + k]);
    added += 3;
  }
  if (added) CommandFor(texture, added);
}

void OverlayBatch::AddSprite(const Sprite& s, Vec2 mn, Vec2 mx, const Color& tint, bool sliced, float scale) {
  const Texture* tex = s.texture.get();
  Vec4 uv = s.uvRect();
  if (!sliced || !s.sliced() || !tex) {
    AddQuad(tex, mn, mx, uv, tint);
    return;
  }
  // Nine cells: borders keep their pixel size (shrunk evenly when the rect is too small).
  float w = mx.x - mn.x, h = mx.y - mn.y;
  float l = s.border.x * scale, b = s.border.y * scale, r = s.border.z * scale, t = s.border.w * scale;
  if (l + r > w && l + r > 0) {
    float k = w / (l + r);
    l *= k;
    r *= k;
  }
  if (b + t > h && b + t > 0) {
    float k = h / (b + t);
    b *= k;
    t *= k;
  }
  float tw = float(tex->width()), th = float(tex->height());
  const float xs[4] = {mn.x, mn.x + l, mx.x - r, mx.x};
  const float ys[4] = {mn.y, mn.y + b, mx.y - t, mx.y};
  const float us[4] = {uv.x, uv.x + s.border.x / tw, uv.z - s.border.z / tw, uv.z};
  const float vs[4] = {uv.y, uv.y + s.border.y / th, uv.w - s.border.w / th, uv.w};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0.0f || ys[j + 1] - ys[j] <= 0.0f) continue;
      AddQuad(tex, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j], us[i + 1], vs[j + 1]}, tint);
    }
}

uint64_t OverlayBatch::Hash() const {
  Hasher h;
  h.Bytes(vertices_.data(), vertices_.size() * sizeof(OverlayVertex));
  h.Bytes(indices_.data(), indices_.size() * sizeof(uint32_t));
  for (const Command& c : commands_) {
    h.Value(c.texture);
    h.Value(c.texture ? c.texture->version() : 0u);
    h.Value(c.clip);
    h.Value(c.indexCount);
  }
  h.Value(screenW_);
  h.Value(screenH_);
  return h.value();
}

}  // namespace engine
