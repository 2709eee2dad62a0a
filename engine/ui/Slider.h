// Slider: a value between minValue and maxValue (0..1 by default) set by pressing and
// dragging along its track, with value-changed listeners.
//
// The track is the handle's parent rectangle (or the fill's parent, or the slider's own
// rectangle). The fill rectangle is anchored from the track's start to the value, the
// handle's anchors sit at the value. Pressing on the handle keeps the grab point, so
// the knob does not jump; pressing elsewhere on the track moves the value there.
// Scene fields: minValue, maxValue, value, wholeNumbers, direction (LeftToRight,
// RightToLeft, BottomToTop, TopToBottom), fillRect, handleRect, interactable.
// Dump: "interactable".
#pragma once
#include "engine/core/Object.h"
#include "engine/ui/Listeners.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Component, public PointerHandler {
  ENGINE_COMPONENT(Slider)

 public:
  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;
  void Awake() override;

  float value() const { return value_; }
  void SetValue(float v);  // notifies the listeners when it changed
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n) { SetValue(minValue_ + (maxValue_ - minValue_) * n); }
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  void SetRange(float min, float max);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  SliderDirection direction = SliderDirection::LeftToRight;
  bool wholeNumbers = false;
  void SetFillRect(RectTransform* r) {
    fill_ = r;
    UpdateVisuals();
  }
  void SetHandleRect(RectTransform* r) {
    handle_ = r;
    UpdateVisuals();
  }

  Listeners<float> onValueChanged;

  // PointerHandler: presses and drags both move the value.
  bool TakesPress() const override { return true; }
  bool TakesDrag() const override { return true; }
  bool DragsAtOnce() const override { return true; }
  void OnPress(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  float Clean(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  RectTransform* Track() const;
  void MoveTo(Vec2 screen);

  float minValue_ = 0.0f, maxValue_ = 1.0f, value_ = 0.0f;
  bool interactable_ = true;
  Ref<RectTransform> fill_, handle_;
  Vec2 grabOffset_{0.0f};  // handle centre minus the press point, in track units
};

}  // namespace engine::ui
