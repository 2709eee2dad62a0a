/*
 * Drives the look and the tap of a button. Lifecycle, pointer and SetInteractable calls change two
 * flags and then go through ApplyTint, which picks the colour and either snaps to it or starts a
 * fade that Update carries on. Taps from the pointer and from code meet in Click, so both obey the
 * same test.
 */
#include "engine/ui/Button.h"

#include "engine/assets/Registry.h"
#include "engine/core/World.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Button);

void Button::Visit(FieldVisitor& v) {
  v.Field("interactable", interactable_);
  v.Field("targetGraphic", target_);
  v.Field("normalColor", normalColor);
  v.Field("pressedColor", pressedColor);
  v.Field("disabledColor", disabledColor);
  v.Field("fadeDuration", fadeDuration);
}

void Button::Dump(DumpSink& sink) const { sink.Set("interactable", interactable_); }

void Button::Awake() {
  RectTransform::Require(gameObject());
  if (!target_) target_ = gameObject()->GetComponent<Graphic>();
  ApplyTint(true);
}

void Button::OnEnable() {
  pressed_ = false;
  ApplyTint(true);
}

void Button::OnDisable() {
  pressed_ = false;
  ApplyTint(true);
}

void Button::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  if (!on) pressed_ = false;
  // Only Update moves a fade on, so a button that is not active and enabled takes its new tint at
  // once.
  ApplyTint(!isActiveAndEnabled());
}

Color Button::TargetTint() const {
  if (!interactable_) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

void Button::ApplyTint(bool instant) {
  Color target = TargetTint();
  if (instant || fadeDuration <= 0.0f) {
    current_ = fadingTo_ = target;
    fadeT_ = 1.0f;
  } else if (target != fadingTo_) {
    // Starting from the shown colour, not the old target, keeps a release in mid-fade from
    // jumping. A repeated target leaves the running fade alone.
    from_ = current_;
    fadingTo_ = target;
    fadeT_ = 0.0f;
  }
  if (Graphic* g = target_.get()) g->SetTint(current_);
}

void Button::Update() {
  if (fadeT_ >= 1.0f) return;
  // With fadeDuration 0.1 and frames of 0.025 s, fadeT_ gains 0.25 a frame and ends after four.
  fadeT_ += world().time().unscaledDeltaTime / fadeDuration;
  if (fadeT_ >= 1.0f) fadeT_ = 1.0f;
  current_ = from_ + (fadingTo_ - from_) * fadeT_;
  if (Graphic* g = target_.get()) g->SetTint(current_);
}

void Button::Click() {
  if (!interactable_ || !isActiveAndEnabled()) return;
  onClick.Invoke();
}

void Button::OnPress(const PointerEventData&) {
  if (!interactable_) return;
  pressed_ = true;
  ApplyTint(false);
}

void Button::OnRelease(const PointerEventData&) {
  pressed_ = false;
  ApplyTint(false);
}

void Button::OnTap(const PointerEventData&) { Click(); }

void Button::OnPressCancel() {
  pressed_ = false;
  ApplyTint(false);
}

}  // namespace engine::ui
