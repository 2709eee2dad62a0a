// Button: a tap target with tap listeners and a colour transition.
//
//   button->onClick.AddListener([this] { OnPressed(); });   // returns an id
//   button->onClick.RemoveListener(id);
//   button->SetInteractable(false);                          // greys the target graphic
//
// The target graphic (scene field "targetGraphic", default: the graphic on the same
// object) is tinted normalColor, pressedColor while held, disabledColor while not
// interactable, fading over fadeDuration seconds of real time. A button that is not
// interactable still takes the tap (nothing under it is tapped) but does nothing.
// Dump: "interactable".
#pragma once
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Listeners.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class Button final : public Component, public PointerHandler {
  ENGINE_COMPONENT(Button)

 public:
  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  bool isPressed() const { return pressed_; }
  Graphic* targetGraphic() const { return target_.get(); }
  void SetTargetGraphic(Graphic* g) { target_ = g; }

  // Runs the tap listeners as a tap would (only when interactable and active).
  void Click();

  Listeners<> onClick;
  Color normalColor{1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float fadeDuration = 0.1f;

  // PointerHandler
  bool TakesPress() const override { return true; }
  void OnPress(const PointerEventData&) override;
  void OnRelease(const PointerEventData&) override;
  void OnTap(const PointerEventData&) override;
  void OnPressCancel() override;

 private:
  Color TargetTint() const;
  void ApplyTint(bool instant);

  bool interactable_ = true;
  bool pressed_ = false;
  Ref<Graphic> target_;
  Color from_{1.0f}, current_{1.0f};
  float fadeT_ = 1.0f;
  Color fadingTo_{1.0f};
};

}  // namespace engine::ui
