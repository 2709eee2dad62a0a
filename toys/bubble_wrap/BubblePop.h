// BubblePop: one bubble of the sheet. Pop bursts it (a pop sound, the burst sprite, one
// more on the manager's counter); ResetBubble makes it whole again. A pointer going down
// on the bubble's own collider pops it too, whether or not the app lets the toy play.
//
// The bubble's object carries a SpriteRenderer, an AudioSource and a collider tagged
// "Player" (what the manager's held-finger ray looks for).
#pragma once
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class SpriteRenderer;
}  // namespace engine

class BubblePop : public engine::Component {
  ENGINE_COMPONENT(BubblePop)

 public:
  bool bubblePoped = false;
  engine::Ref<engine::AudioSource> _audSrc;
  int soundCount = 0;  // the manager's pop clips, counted when the bubble starts

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void OnPointerDown() override;

  void Pop();
  void ResetBubble();

 private:
  void ShowSprite(size_t index);
  engine::Ref<engine::SpriteRenderer> renderer_;
};
