/*
 * Maps a pointer position on a track to a value, and the value back to the anchors of a fill and a
 * handle. A press or drag runs through MoveTo to a fraction of the track, then through Set, which
 * cleans the value, moves the visuals and tells the listeners. Values set from code take the same
 * last steps, so both kinds of change behave alike.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Slider);

void Slider::Visit(FieldVisitor& v) {
  v.Field("minValue", minValue_);
  v.Field("maxValue", maxValue_);
  v.Field("value", value_);
  v.Field("wholeNumbers", wholeNumbers);
  int d = static_cast<int>(direction);
  v.EnumField("direction", d, {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
  direction = static_cast<SliderDirection>(std::clamp(d, 0, 3));
  v.Field("fillRect", fill_);
  v.Field("handleRect", handle_);
  v.Field("interactable", interactable_);
  // Cleaning comes last because it depends on the range and wholeNumbers read above.
  value_ = Clean(value_);
}

void Slider::Dump(DumpSink& sink) const { sink.Set("interactable", interactable_); }

void Slider::Awake() {
  RectTransform::Require(gameObject());
  value_ = Clean(value_);
  UpdateVisuals();
}

void Slider::SetRange(float min, float max) {
  minValue_ = min;
  maxValue_ = max;
  Set(value_, true);
}

// A non-finite value becomes minValue_, since clamping would let NaN through. The ends are sorted
// first: a slider may run from 10 down to 0, but std::clamp needs them in order.
float Slider::Clean(float v) const {
  if (!std::isfinite(v)) v = minValue_;
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::normalizedValue() const {
  // Equal ends would divide by zero. A descending range works: from 10 to 0, the value 2.5 gives
  // 0.75.
  if (maxValue_ == minValue_) return 0.0f;
  return Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  v = Clean(v);
  // Stops here when nothing changed, so a listener that sets the same value again does not loop.
  // Listeners run last and find the value and visuals already updated.
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  int axis = (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
  bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  if (RectTransform* f = fill_.get()) {
    Vec2 lo(0.0f), hi(1.0f);
    if (reverse)
      lo[axis] = 1.0f - n;
    else
      hi[axis] = n;
    f->SetAnchors(lo, hi);
  }
  if (RectTransform* h = handle_.get()) {
    Vec2 lo(0.0f), hi(1.0f);
    lo[axis] = hi[axis] = reverse ? 1.0f - n : n;
    h->SetAnchors(lo, hi);
  }
}

// Anchors are fractions of the parent's rectangle, so measuring the pointer in that same rectangle
// is what puts the handle under it.
RectTransform* Slider::Track() const {
  if (RectTransform* h = handle_.get())
    if (RectTransform* p = h->parentRect()) return p;
  if (RectTransform* f = fill_.get())
    if (RectTransform* p = f->parentRect()) return p;
  return RectTransform::Require(gameObject());
}

void Slider::MoveTo(Vec2 screen) {
  RectTransform* track = Track();
  Vec2 local;
  if (!track || !track->ScreenToLocal(screen, local)) return;
  local += grabOffset_;
  Rect r = track->rect();
  int axis = (direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft) ? 0 : 1;
  float len = axis == 0 ? r.width : r.height;
  if (len <= 0.0f) return;
  // On a track from -100 to 100, a point at 50 gives 0.75, or 0.25 once a reversed direction flips
  // it.
  float n = Clamp01((local[axis] - r.min()[axis]) / len);
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) n = 1.0f - n;
  SetNormalizedValue(n);
}

void Slider::OnPress(const PointerEventData& e) {
  // Cleared on each press, so a drag begun beside the handle does not inherit an earlier grab.
  grabOffset_ = Vec2(0.0f);
  if (!interactable_) return;
  RectTransform* h = handle_.get();
  RectTransform* track = Track();
  Vec2 local;
  if (h && track && h->ContainsScreenPoint(e.position) && track->ScreenToLocal(e.position, local)) {
    Vec2 centre;
    Rect hr = h->rect();
    // The handle's centre goes by way of the screen into track units. With the centre at 40 and
    // the press at 46 the offset is -6, so dragging to 66 puts the centre at 60.
    if (track->ScreenToLocal(h->LocalToScreen(hr.center()), centre)) grabOffset_ = centre - local;
    return;  // grabbing the knob does not move it
  }
  MoveTo(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (!interactable_) return;
  MoveTo(e.position);
}

}  // namespace engine::ui
