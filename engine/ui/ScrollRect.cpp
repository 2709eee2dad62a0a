/*
 * Moves a content rectangle under a viewport by writing its anchoredPosition. Drag and wheel
 * events move it as they arrive; LateUpdate then glides or springs it on, samples the drag's speed
 * for the later glide and notifies listeners. CalculateOffset is the shared edge rule: it tells
 * how far a planned move would have to be corrected to leave no gap. Bounds are measured in the
 * viewport's local units, y upward, and applied to anchoredPosition unconverted, so content and
 * viewport are expected to share a scale.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(ScrollRect);

namespace {

// Resistance past an edge: the further out, the less the content follows.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  return (1.0f - 1.0f / (std::fabs(over) * 0.55f / viewSize + 1.0f)) * viewSize * (over < 0.0f ? -1.0f : 1.0f);
}

}  // namespace

void ScrollRect::Visit(FieldVisitor& v) {
  v.Field("content", content_);
  v.Field("viewport", viewport_);
  v.Field("horizontal", horizontal);
  v.Field("vertical", vertical);
  int m = static_cast<int>(movementType);
  v.EnumField("movementType", m, {"Unrestricted", "Elastic", "Clamped"});
  // The clamp keeps an out-of-range number from becoming an invalid enum value; the name list must
  // keep the enum's order.
  movementType = static_cast<MovementType>(std::clamp(m, 0, 2));
  v.Field("elasticity", elasticity);
  v.Field("inertia", inertia);
  v.Field("decelerationRate", decelerationRate);
  v.Field("scrollSensitivity", scrollSensitivity);
  v.Field("clip", clip_);
}

void ScrollRect::Awake() { RectTransform::Require(gameObject()); }

void ScrollRect::OnEnable() {
  if (RectTransform* vp = viewport()) vp->SetClipsChildren(clip_);
}

// Also drops the drag and the glide, so enabling the view again starts from rest.
void ScrollRect::OnDisable() {
  if (RectTransform* vp = viewport()) vp->SetClipsChildren(false);
  dragging_ = false;
  velocity_ = Vec2(0.0f);
}

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = viewport_.get()) return v;
  return RectTransform::Require(gameObject());
}

void ScrollRect::SetViewport(RectTransform* r) {
  // The old viewport stops clipping before the reference changes, even when it was the view's own
  // rectangle. A disabled view leaves the new one alone until OnEnable applies clip_.
  if (RectTransform* old = viewport()) old->SetClipsChildren(false);
  viewport_ = r;
  if (isActiveAndEnabled())
    if (RectTransform* vp = viewport()) vp->SetClipsChildren(clip_);
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
  Rect r = viewport()->rect();
  return Bounds{r.min(), r.max()};
}

// Goes through screen corners, so content that is scaled or rotated is measured by its box as seen
// from the viewport.
ScrollRect::Bounds ScrollRect::ContentBounds() const {
  RectTransform* c = content_.get();
  RectTransform* vp = viewport();
  if (!c || !vp) return Bounds{};
  Vec2 corners[4];
  c->GetWorldCorners(corners);
  Bounds b;
  for (int i = 0; i < 4; ++i) {
    Vec2 l;
    if (!vp->ScreenToLocal(corners[i], l)) return Bounds{};
    if (i == 0) b.min = b.max = l;
    b.min = glm::min(b.min, l);
    b.max = glm::max(b.max, l);
  }
  // Content smaller than the view behaves as if it were the view's size, grown around
  // its pivot, so it rests at its pivot's side.
  Bounds view = ViewBounds();
  // A view 400 high with content 100 high and pivot y = 1 has an excess of 300, all added below:
  // the content counts as filling the view when its top touches the view's top.
  Vec2 excess = view.size() - b.size();
  for (int a = 0; a < 2; ++a)
    if (excess[a] > 0.0f) {
      b.min[a] -= excess[a] * c->pivot()[a];
      b.max[a] += excess[a] * (1.0f - c->pivot()[a]);
    }
  return b;
}

// Returns the correction to add after moving the content by `delta`, or zero on an axis without a
// gap. For a view 0..400 and content -600..400, a delta of -50 leaves the top at 350, so the
// offset is +50; a delta of +50 opens no gap and gives 0.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset(0.0f);
  if (movementType == MovementType::Unrestricted) return offset;
  Bounds view = ViewBounds(), content = ContentBounds();
  content.min += delta;
  content.max += delta;
  for (int a = 0; a < 2; ++a) {
    if (!Enabled(a)) continue;
    if (content.min[a] > view.min[a])
      offset[a] = view.min[a] - content.min[a];
    else if (content.max[a] < view.max[a])
      offset[a] = view.max[a] - content.max[a];
  }
  return offset;
}

// An axis that is switched off keeps its current coordinate, whatever the caller computed.
void ScrollRect::SetContentPosition(Vec2 p) {
  RectTransform* c = content_.get();
  if (!c) return;
  Vec2 cur = c->anchoredPosition();
  if (!horizontal) p.x = cur.x;
  if (!vertical) p.y = cur.y;
  if (p != cur) c->SetAnchoredPosition(p);
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
  RectTransform* c = content_.get();
  if (!c) return;
  Vec2 l;
  if (!viewport()->ScreenToLocal(e.position, l)) return;
  // Taking hold stops a running glide. The two start points recorded below belong together: OnDrag
  // measures from them each time, so resistance does not build up from event to event.
  velocity_ = Vec2(0.0f);
  elasticVelocity_ = Vec2(0.0f);
  pointerStart_ = l;
  contentStart_ = c->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
  RectTransform* c = content_.get();
  if (!dragging_ || !c) return;
  Vec2 l;
  if (!viewport()->ScreenToLocal(e.position, l)) return;
  // Pointer movement in the viewport's units, turned into the content's parent units.
  Vec2 delta = l - pointerStart_;
  Vec2 pos = contentStart_ + delta;
  // The correction is asked for relative to where the content is now, because the bounds are
  // measured from its current place and not from the drag's start.
  Vec2 offset = CalculateOffset(pos - c->anchoredPosition());
  pos += offset;
  if (movementType == MovementType::Elastic) {
    Vec2 view = ViewBounds().size();
    // Adding the offset has put the content exactly on the edge; this lets it out again by the
    // damped overshoot. An offset of -100 in a view of 400 ends about 48 past the edge.
    for (int a = 0; a < 2; ++a)
      if (offset[a] != 0.0f) pos[a] -= RubberDelta(offset[a], view[a]);
  }
  SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(const PointerEventData& e) {
  RectTransform* c = content_.get();
  // The wheel is ignored during a drag, which would otherwise overwrite the step at its next
  // event.
  if (!c || dragging_) return;
  // The wheel turned away from the user shows what lies above: the content moves down.
  Vec2 step(horizontal ? e.scroll.x : 0.0f, vertical ? -e.scroll.y : 0.0f);
  Vec2 pos = c->anchoredPosition() + step * scrollSensitivity;
  pos += CalculateOffset(pos - c->anchoredPosition());  // a wheel stops at the ends
  velocity_ = Vec2(0.0f);
  elasticVelocity_ = Vec2(0.0f);
  SetContentPosition(pos);
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content_.get();
  if (!c) return;
  float dt = world().time().unscaledDeltaTime;
  // Besides skipping idle frames, this protects the division by dt in the drag speed below.
  if (dt <= 0.0f) return;
  Vec2 pos = c->anchoredPosition();
  Vec2 offset = CalculateOffset(Vec2(0.0f));
  // Nothing is moved while a finger holds the content, so the spring and the drag do not compete.
  if (!dragging_ && (offset != Vec2(0.0f) || velocity_ != Vec2(0.0f))) {
    for (int a = 0; a < 2; ++a) {
      if (!Enabled(a)) {
        velocity_[a] = 0.0f;
        continue;
      }
      if (movementType == MovementType::Elastic && offset[a] != 0.0f) {
        // Spring back to the edge.
        float v = velocity_[a];
        float smooth = std::max(elasticity, 1e-3f);
        pos[a] = SmoothDamp(pos[a], pos[a] + offset[a], v, smooth, 1e9f, dt);
        // Speeds under one unit per second count as rest; without the cutoff the decay would keep
        // the content creeping.
        if (std::fabs(v) < 1.0f) v = 0.0f;
        velocity_[a] = v;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, a
        // speed of 1000 is 135 after one second, however many frames that took.
        velocity_[a] *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
        if (std::fabs(velocity_[a]) < 1.0f) velocity_[a] = 0.0f;
        pos[a] += velocity_[a] * dt;
      } else {
        velocity_[a] = 0.0f;
      }
    }
    // The glide may have carried the content past an edge within this frame, so it is put back and
    // loses its speed on that axis only.
    if (movementType == MovementType::Clamped) {
      Vec2 o = CalculateOffset(pos - c->anchoredPosition());
      pos += o;
      for (int a = 0; a < 2; ++a)
        if (o[a] != 0.0f) velocity_[a] = 0.0f;
    }
    SetContentPosition(pos);
  }
  if (dragging_ && inertia) {
    // Blends a tenth-of-a-second average of the drag speed, so one uneven frame does not decide
    // the glide. At dt = 0.016 the new sample counts 16 percent; from 0.1 upward it replaces the
    // old speed.
    Vec2 v = (c->anchoredPosition() - prevPosition_) / dt;
    velocity_ = velocity_ + (v - velocity_) * std::min(1.0f, dt * 10.0f);
  }
  prevPosition_ = c->anchoredPosition();
  Vec2 n(NormalizedPosition(0), NormalizedPosition(1));
  // Compares the resulting position and not the cause, so moves made by other code or a change of
  // size are reported too.
  if (n != lastNotified_) {
    lastNotified_ = n;
    onValueChanged.Invoke(n);
  }
}

float ScrollRect::NormalizedPosition(int axis) const {
  Bounds view = ViewBounds(), content = ContentBounds();
  float room = content.size()[axis] - view.size()[axis];
  // Without room to scroll there is no fraction to compute, and the answer is one of the two ends.
  // Otherwise, a view starting at 0 with 600 of room and content starting at -150 gives 0.25;
  // while pulled past an edge the result leaves 0..1.
  if (room <= 0.0f) return content.min[axis] > view.min[axis] ? 1.0f : 0.0f;
  return (view.min[axis] - content.min[axis]) / room;
}

// Inverse of NormalizedPosition: with 600 of room, 0.25 puts the content's lower end 150 below the
// view's. The value is not clamped, and the axis need not be enabled for dragging.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content_.get();
  if (!c || axis < 0 || axis > 1 || !std::isfinite(value)) return;
  Bounds view = ViewBounds(), content = ContentBounds();
  float room = content.size()[axis] - view.size()[axis];
  float wantedMin = view.min[axis] - value * room;
  float shift = wantedMin - content.min[axis];
  if (std::fabs(shift) < 1e-4f) return;
  Vec2 p = c->anchoredPosition();
  p[axis] += shift;  // viewport units; the content's parent is normally the viewport
  c->SetAnchoredPosition(p);
  velocity_[axis] = 0.0f;
  // Keeps the jump from being taken for drag speed at the next LateUpdate.
  prevPosition_ = p;
}

}  // namespace engine::ui
