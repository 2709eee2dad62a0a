/*
 * Derives a rectangle's size and local position from its parent's box, its anchors and its pivot,
 * and writes the position into the object's Transform. Setters only mark the layout dirty; readers
 * such as rect and position call EnsureLayout, which updates the ancestors first and recomputes
 * when something has changed. Other code may move the Transform directly, so the last written
 * position is remembered, and a difference is converted back into an anchored position. That
 * adoption has to come before anchors or pivot change, while the old reference point still holds.
 * A canvas root takes its size from SetCanvasRootSize instead.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiLookup.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(RectTransform);

void RectTransform::Visit(FieldVisitor& v) {
  v.Field("anchorMin", anchorMin_);
  v.Field("anchorMax", anchorMax_);
  v.Field("pivot", pivot_);
  v.Field("anchoredPosition", anchoredPosition_);
  v.Field("sizeDelta", sizeDelta_);
  layoutDirty_ = true;
  // Until the next layout, outside moves are judged against the position recorded at Awake, not
  // the last one written.
  wrotePosition_ = false;
}

void RectTransform::Dump(DumpSink& sink) const {
  Rect r = ScreenRect();
  sink.Set("rect", std::vector<double>{r.x, r.y, r.width, r.height});
}

RectTransform* RectTransform::Require(GameObject* obj) {
  if (!obj) return nullptr;
  if (RectTransform* r = FindRect(obj)) return r;
  return obj->AddComponent<RectTransform>();
}

void RectTransform::Awake() {
  // AdoptTransformWrite may have recorded the baseline already, and that earlier value is kept.
  if (!baselineSet_) {
    awakeLocal_ = Vec2(transform().localPosition());
    baselineSet_ = true;
  }
}

void RectTransform::OnEnable() { layoutDirty_ = true; }
void RectTransform::OnDisable() {}

// ---------------------------------------------------------------- setters

Vec2 RectTransform::anchoredPosition() const {
  // A direct move of the Transform reaches anchoredPosition_ only through a layout pass.
  EnsureLayout();
  return anchoredPosition_;
}

void RectTransform::SetAnchorMin(Vec2 v) {
  // A pending move must be measured against the old anchors before they are replaced.
  AdoptTransformWrite();
  anchorMin_ = v;
  layoutDirty_ = true;
}
void RectTransform::SetAnchorMax(Vec2 v) {
  AdoptTransformWrite();
  anchorMax_ = v;
  layoutDirty_ = true;
}
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  AdoptTransformWrite();
  anchorMin_ = min;
  anchorMax_ = max;
  layoutDirty_ = true;
}
void RectTransform::SetPivot(Vec2 v) {
  AdoptTransformWrite();
  pivot_ = v;
  layoutDirty_ = true;
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
  AdoptTransformWrite();  // keeps a pending z / foreign write from being re-adopted later
  anchoredPosition_ = v;
  layoutDirty_ = true;
}
void RectTransform::SetSizeDelta(Vec2 v) {
  // The size does not enter the anchor reference, so a pending move can wait for the next layout.
  sizeDelta_ = v;
  layoutDirty_ = true;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  if (axis < 0 || axis > 1) return;
  Vec2 psize, pmin;
  ParentBox(psize, pmin);
  // Subtracts what the anchors already stretch: with anchors 0 and 1 in a parent 300 wide, a size
  // of 200 needs a delta of -100.
  sizeDelta_[axis] = size - (anchorMax_[axis] - anchorMin_[axis]) * psize[axis];
  layoutDirty_ = true;
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  AdoptTransformWrite();
  int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  bool fromEnd = edge == Edge::Top || edge == Edge::Right;
  float a = fromEnd ? 1.0f : 0.0f;
  // Both anchors meet on the edge, so the parent adds no size and sizeDelta is the size itself.
  anchorMin_[axis] = a;
  anchorMax_[axis] = a;
  sizeDelta_[axis] = size;
  // The pivot's offset from the chosen edge: inset plus the part of the size before it.
  float p = pivot_[axis];
  // For an inset of 10, a size of 100 and a pivot of 0.5, this gives 60 from the left or bottom
  // and -60 from the right or top.
  anchoredPosition_[axis] = fromEnd ? -inset - size * (1.0f - p) : inset + size * p;
  layoutDirty_ = true;
}

void RectTransform::SetOffsets(Vec2 offsetMin, Vec2 offsetMax) {
  AdoptTransformWrite();
  sizeDelta_ = offsetMax - offsetMin;
  // Offsets of 10 and -10 give a delta of -20 and, with a pivot of 0.5, an anchored position of 0:
  // an even margin of 10.
  anchoredPosition_ = offsetMin + sizeDelta_ * pivot_;
  layoutDirty_ = true;
}

// ---------------------------------------------------------------- layout

RectTransform* RectTransform::parentRect() const {
  GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
  // Searches again after a change of parent, and also while no rectangle is held, so one added to
  // the parent later is found.
  if (p != cachedParentObj_ || !cachedParent_) {
    cachedParentObj_ = p;
    cachedParent_ = p ? Ref<RectTransform>(FindRect(p)) : Ref<RectTransform>();
  }
  return cachedParent_.get();
}

void RectTransform::ParentBox(Vec2& size, Vec2& min) const {
  if (RectTransform* p = parentRect()) {
    p->EnsureLayout();
    size = p->size_;
    // The parent's lower corner relative to its pivot: a 200 by 100 parent with a centred pivot
    // gives (-100, -50).
    min = -p->pivot_ * p->size_;
  } else {
    // Without a parent rectangle the anchors add nothing, and sizeDelta alone is the size.
    size = Vec2(0.0f);
    min = Vec2(0.0f);
  }
}

Vec2 RectTransform::AnchorReference(Vec2 parentSize, Vec2 parentMin) const {
  Vec2 lo = parentMin + anchorMin_ * parentSize;
  Vec2 hi = parentMin + anchorMax_ * parentSize;
  // The pivot picks a point between the anchors: with anchors at -50 and 50, a pivot of 0 gives
  // -50 and a pivot of 0.5 gives 0.
  return lo + (hi - lo) * pivot_;
}

void RectTransform::AdoptTransformWrite() const {
  if (!gameObject()) return;
  Vec2 local(transform().localPosition());
  // On first sight there is nothing to compare with, so the position becomes the baseline and is
  // not treated as a move.
  if (!baselineSet_) {
    awakeLocal_ = local;
    baselineSet_ = true;
    return;
  }
  Vec2 expected = wrotePosition_ ? writtenLocal_ : awakeLocal_;
  if (local == expected) return;
  // Someone moved the object through its Transform: keep that place.
  if (seenParentSize_.x < 0.0f) {
    Vec2 psize, pmin;
    ParentBox(psize, pmin);
    seenParentSize_ = psize;
    seenParentMin_ = pmin;
  }
  // Uses the parent box of the last layout, because the move was made relative to that one. With a
  // reference of 50, an object moved from 60 to 80 goes from an anchored 10 to 30.
  anchoredPosition_ = local - AnchorReference(seenParentSize_, seenParentMin_);
  writtenLocal_ = local;
  wrotePosition_ = true;
  layoutDirty_ = true;
}

void RectTransform::EnsureLayout() const {
  Vec2 psize, pmin;
  ParentBox(psize, pmin);  // brings the ancestors up to date first
  LayoutWithin(psize, pmin);
}

void RectTransform::LayoutWithin(Vec2 parentSize, Vec2 parentMin) const {
  if (!gameObject()) return;
  if (isCanvasRoot_) return;  // its canvas sets it
  // Must precede the early return, or a direct move under a clean layout would go unnoticed.
  AdoptTransformWrite();
  if (!layoutDirty_ && parentSize == seenParentSize_ && parentMin == seenParentMin_) return;
  seenParentSize_ = parentSize;
  seenParentMin_ = parentMin;
  layoutDirty_ = false;
  Vec2 size = (anchorMax_ - anchorMin_) * parentSize + sizeDelta_;
  // Only a change of size raises the version, so graphics keep their mesh when the rectangle
  // merely moves.
  if (size != size_) {
    size_ = size;
    ++layoutVersion_;
  }
  Vec2 local = AnchorReference(parentSize, parentMin) + anchoredPosition_;
  Transform& t = gameObject()->transform();
  Vec3 cur = t.localPosition();
  if (Vec2(cur) != local) t.SetLocalPosition(Vec3(local, cur.z));
  // Has to match what the Transform now holds, otherwise the next pass would take this write for
  // an outside move.
  writtenLocal_ = local;
  wrotePosition_ = true;
}

void RectTransform::SetCanvasRootSize(Vec2 size) {
  isCanvasRoot_ = true;
  layoutDirty_ = false;
  if (size != size_) {
    size_ = size;
    ++layoutVersion_;
  }
  // Recording the present position as written keeps it from being adopted as a move later.
  Vec2 local(transform().localPosition());
  writtenLocal_ = local;
  wrotePosition_ = true;
  baselineSet_ = true;
}

Rect RectTransform::rect() const {
  EnsureLayout();
  return Rect{-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y};
}

// Skips the layout pass, so the result is only as fresh as the last EnsureLayout;
// Image::BuildGeometry relies on UpdateGeometry having run it.
Rect RectTransform::cachedRect() const { return Rect{-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

Vec3 RectTransform::localPosition() const {
  EnsureLayout();
  return transform().localPosition();
}

void RectTransform::SetLocalPosition(const Vec3& p) {
  Vec2 psize, pmin;
  ParentBox(psize, pmin);
  // Clears any pending move first, so that LayoutWithin below does not adopt it over the new
  // position.
  AdoptTransformWrite();
  anchoredPosition_ = Vec2(p) - AnchorReference(psize, pmin);
  Vec3 cur = transform().localPosition();
  // Layout handles only x and y, so z is written here; leaving x and y as they were keeps the
  // recorded position valid.
  if (cur.z != p.z) { transform().SetLocalPosition(Vec3(Vec2(cur), p.z)); }
  layoutDirty_ = true;
  LayoutWithin(psize, pmin);
}

Vec3 RectTransform::position() const {
  EnsureLayout();
  return transform().position();
}

void RectTransform::SetPosition(const Vec3& worldPoint) {
  GameObject* p = gameObject()->parent();
  // Without a parent, world and local space are the same.
  Vec3 local = p ? p->transform().InverseTransformPoint(worldPoint) : worldPoint;
  SetLocalPosition(local);
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
  Rect r = rect();
  const Mat4& m = transform().localToWorld();
  // Goes from bottom left to top left, top right and bottom right, which is not the corner order
  // of MeshBuilder::Quad.
  Vec2 c[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  for (int i = 0; i < 4; ++i) out[i] = Vec2(m * Vec4(c[i], 0.0f, 1.0f));
}

Rect RectTransform::ScreenRect() const {
  Vec2 c[4];
  GetWorldCorners(c);
  // Taking the extremes makes this the bounding box when the rectangle is rotated.
  Vec2 lo = c[0], hi = c[0];
  for (int i = 1; i < 4; ++i) {
    lo = glm::min(lo, c[i]);
    hi = glm::max(hi, c[i]);
  }
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ScreenToLocal(Vec2 screenPoint, Vec2& local) const {
  EnsureLayout();
  const Mat4& m = transform().localToWorld();
  // The UI plane is z = 0 of the object: solve the 2x2 system of its x and y axes.
  Vec2 ax(m[0]), ay(m[1]), o(m[3]);
  float det = ax.x * ay.y - ax.y * ay.x;
  // Axes collapsed by a zero scale have no inverse; local is then left untouched.
  if (std::fabs(det) < 1e-12f || !std::isfinite(det)) return false;
  Vec2 d = screenPoint - o;
  // Cramer's rule: with both axes scaled by 2, an offset of (10, 6) has det = 4 and gives (5, 3).
  local = Vec2((d.x * ay.y - d.y * ay.x) / det, (ax.x * d.y - ax.y * d.x) / det);
  return true;
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const {
  EnsureLayout();
  return Vec2(transform().localToWorld() * Vec4(local, 0.0f, 1.0f));
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const {
  Vec2 local;
  // Testing in local space follows a rotated rectangle exactly, where ScreenRect would include the
  // corners around it.
  return ScreenToLocal(screenPoint, local) && rect().Contains(local);
}

Canvas* RectTransform::canvas() const {
  // Starts at the object itself, so a canvas finds its own component and nested canvases resolve
  // to the nearest.
  for (GameObject* g = gameObject(); g; g = g->parent())
    if (Canvas* c = g->GetComponent<Canvas>()) return c;
  return nullptr;
}

}  // namespace engine::ui
