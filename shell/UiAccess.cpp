/*
 * Wraps button and tween calls so that callers may pass null without checking. Each tween finds
 * the UI system through the rect's own world and hands the animation to it, or writes the final
 * value itself when that system is absent, so code built on these helpers reaches the same end
 * state either way.
 */
#include "shell/UiAccess.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Tween.h"
#include "engine/ui/UiSystem.h"

namespace shellui {

namespace {
// The tween functions test rect before calling this, so for them null means just one thing: the
// world has no UI system.
engine::ui::Tweener* Tweens(engine::ui::RectTransform* rect) {
  if (!rect) return nullptr;
  engine::ui::UiSystem* ui = engine::ui::UiSystem::Of(rect->world());
  return ui ? &ui->tweens() : nullptr;
}
}  // namespace

engine::ui::Button* ButtonOn(engine::GameObject* obj) {
  return obj ? obj->GetComponent<engine::ui::Button>() : nullptr;
}

void SetInteractable(engine::ui::Button* button, bool interactable) {
  if (button) button->SetInteractable(interactable);
}
void SetInteractable(engine::GameObject* obj, bool interactable) { SetInteractable(ButtonOn(obj), interactable); }
// A null object, or one without a button, reads as not interactable.
bool IsInteractable(engine::GameObject* obj) {
  engine::ui::Button* b = ButtonOn(obj);
  return b && b->interactable();
}
// Without a button the listener is dropped and 0 is returned in place of AddListener's result.
uint32_t AddTapListener(engine::ui::Button* button, std::function<void()> fn) {
  return button ? button->onClick.AddListener(std::move(fn)) : 0;
}

// Without a UI system (logic tests) a tween lands on its target at once.
void TweenAnchoredY(engine::ui::RectTransform* rect, float y, float duration) {
  if (!rect) return;
  if (auto* tw = Tweens(rect))
    tw->MoveAnchoredY(rect, y, duration);
  else
    rect->SetAnchoredPosition(engine::Vec2(rect->anchoredPosition().x, y));
}
void TweenAnchoredX(engine::ui::RectTransform* rect, float x, float duration) {
  if (!rect) return;
  if (auto* tw = Tweens(rect))
    tw->MoveAnchoredX(rect, x, duration);
  else
    rect->SetAnchoredPosition(engine::Vec2(x, rect->anchoredPosition().y));
}
// The single factor is applied to all three axes, so any uneven scale is lost.
void TweenScale(engine::ui::RectTransform* rect, float scale, float duration) {
  if (!rect) return;
  if (auto* tw = Tweens(rect))
    tw->ScaleTo(rect, engine::Vec3(scale), duration);
  else
    rect->transform().SetLocalScale(engine::Vec3(scale));
}
void TweenLocalRotationZ(engine::ui::RectTransform* rect, float degrees, float duration) {
  if (!rect) return;
  if (auto* tw = Tweens(rect))
    tw->RotateLocal(rect, engine::Vec3(0, 0, degrees), duration);
  else
    rect->transform().SetLocalEulerAngles(engine::Vec3(0, 0, degrees));
}

}  // namespace shellui
