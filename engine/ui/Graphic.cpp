/*
 * Keeps a cached mesh in local units and turns it into screen-space triangles for the overlay
 * batch. Submit starts with UpdateGeometry, which brings the layout up to date and calls the
 * subclass's BuildGeometry only when the content is dirty, the subclass asks for it or the layout
 * version has changed. BuildGeometry writes through a MeshBuilder straight into the graphic's own
 * arrays. Colour, tint and alpha join in at Submit, so changing them needs no rebuild.
 */
#include "engine/ui/Graphic.h"

#include <cmath>
#include <limits>

#include "engine/core/World.h"

namespace engine::ui {

void MeshBuilder::Quad(const Vec2 pos[4], const Vec2 uv[4], const Color& color) {
  uint16_t base = static_cast<uint16_t>(vertices_.size());
  for (int k = 0; k < 4; ++k) vertices_.push_back(UiVertex{pos[k], uv[k], color});
  // Both triangles share the diagonal from corner 0 to corner 2: with 4 vertices already present,
  // the indices are 4, 5, 6 and 4, 6, 7.
  indices_.insert(indices_.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                   static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
}

void MeshBuilder::Quad(Vec2 min, Vec2 max, Vec4 uvRect, const Color& color) {
  Vec2 p[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
  Vec2 t[4] = {{uvRect.x, uvRect.y}, {uvRect.z, uvRect.y}, {uvRect.z, uvRect.w}, {uvRect.x, uvRect.w}};
  Quad(p, t, color);
}

uint16_t MeshBuilder::Vertex(Vec2 pos, Vec2 uv, const Color& color) {
  vertices_.push_back(UiVertex{pos, uv, color});
  return static_cast<uint16_t>(vertices_.size() - 1);
}

void MeshBuilder::Triangle(uint16_t a, uint16_t b, uint16_t c) { indices_.insert(indices_.end(), {a, b, c}); }

void Graphic::Awake() {
  RectTransform* r = RectTransform::Require(gameObject());
  rect_ = r;
  // The first graphic to wake claims the rectangle; a later one leaves the claim alone, and
  // OnDestroy releases only its own.
  if (!r->graphic()) r->SetGraphic(this);
}

void Graphic::OnEnable() { geometryDirty_ = true; }

void Graphic::OnDestroy() {
  if (RectTransform* r = rect_.get(); r && r->graphic() == this) r->SetGraphic(nullptr);
}

void Graphic::VisitGraphic(FieldVisitor& v) {
  v.Field("color", color_);
  v.Field("raycastTarget", raycastTarget);
  geometryDirty_ = true;
}

void Graphic::DumpColor(DumpSink& sink) const {
  auto b = [](float f) { return static_cast<double>(std::lround(Clamp01(f) * 255.0f)); };
  sink.Set("color", std::vector<double>{b(color_.r), b(color_.g), b(color_.b), b(color_.a)});
}

float Graphic::ScreenScale() const {
  const Mat4& m = transform().localToWorld();
  // Column 1 is the local y axis in screen space, so its length is the scale; a collapsed or
  // non-finite axis falls back to 1.
  float s = glm::length(Vec2(m[1]));
  return s > 1e-6f && std::isfinite(s) ? s : 1.0f;
}

void Graphic::UpdateGeometry() {
  RectTransform* r = rect_.get();
  if (!r) {
    r = RectTransform::Require(gameObject());
    rect_ = r;
  }
  r->EnsureLayout();
  // Asked before the test below, not inside it, so that a dirty graphic does not short-circuit
  // past the subclass's per-frame check.
  bool rebuild = WantsRebuild();
  if (!geometryDirty_ && !rebuild && builtLayoutVersion_ == r->layoutVersion()) return;
  if (vertices_.capacity() == 0 && VertexRoom() > 0) {
    vertices_.reserve(VertexRoom());
    indices_.reserve(VertexRoom() / 4 * 6);
  }
  vertices_.clear();
  indices_.clear();
  MeshBuilder mb(vertices_, indices_);
  BuildGeometry(mb);
  allWhite_ = true;
  for (const UiVertex& v : vertices_) allWhite_ = allWhite_ && v.color == Color(1.0f);
  geometryDirty_ = false;
  builtLayoutVersion_ = r->layoutVersion();
}

void Graphic::Submit(OverlayBatch& batch, std::vector<OverlayVertex>& scratch, float alpha) {
  UpdateGeometry();
  if (vertices_.empty() || indices_.empty()) return;
  Color c = color_ * tint_;
  c.a *= alpha;
  if (c.a <= 0.0f) return;
  const Mat4& m = transform().localToWorld();
  Vec2 snap = PixelSnap(m);
  const uint32_t packed = PackRGBA8(c);
  // The 2D part of the matrix, applied by hand (the UI plane is z = 0).
  const Vec2 ax(m[0]), ay(m[1]), o = Vec2(m[3]) + snap;
  scratch.resize(vertices_.size());
  Vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (size_t i = 0; i < vertices_.size(); ++i) {
    const UiVertex& v = vertices_[i];
    scratch[i].position = o + ax * v.position.x + ay * v.position.y;
    scratch[i].uv = v.uv;
    scratch[i].color = allWhite_ ? packed : PackRGBA8(v.color * c);
    lo = glm::min(lo, scratch[i].position);
    hi = glm::max(hi, scratch[i].position);
  }
  // Wholly outside the screen or its clip (a list entry scrolled away): nothing would
  // show, so nothing is drawn and its picture need not go to the GPU yet.
  Vec4 view(0.0f, 0.0f, float(batch.screenWidth()), float(batch.screenHeight()));
  if (Vec4 clip = batch.currentClip(); clip.z >= 0.0f) view = clip;
  // With neither a screen width nor a clip there is nothing to cull against, so the graphic is
  // drawn.
  const bool known = view.z > 0.0f || batch.currentClip().z >= 0.0f;
  // Merely touching an edge counts as outside: on an 800 pixel wide view, a graphic starting at x
  // = 800 is skipped.
  if (known && (hi.x <= view.x || hi.y <= view.y || lo.x >= view.x + view.z || lo.y >= view.y + view.w)) return;
  batch.AddTriangles(texture(), scratch.data(), scratch.size(), indices_.data(), indices_.size());
}

}  // namespace engine::ui
