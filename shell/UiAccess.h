// The shell's few uses of the UI toolkit's buttons and tweens, in one place: which
// button is tappable, tap listeners, and the tweens of the overlay and selection screen
// (default easing, game time).
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/Object.h"

namespace engine::ui {
class RectTransform;
class Button;
}  // namespace engine::ui

namespace shellui {

engine::ui::Button* ButtonOn(engine::GameObject* obj);
void SetInteractable(engine::GameObject* obj, bool interactable);
bool IsInteractable(engine::GameObject* obj);
void SetInteractable(engine::ui::Button* button, bool interactable);
uint32_t AddTapListener(engine::ui::Button* button, std::function<void()> fn);

void TweenAnchoredY(engine::ui::RectTransform* rect, float y, float duration);
void TweenAnchoredX(engine::ui::RectTransform* rect, float x, float duration);
void TweenScale(engine::ui::RectTransform* rect, float scale, float duration);
void TweenLocalRotationZ(engine::ui::RectTransform* rect, float degrees, float duration);

}  // namespace shellui
