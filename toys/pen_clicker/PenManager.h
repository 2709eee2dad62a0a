// PenManager: the pen clicker's one manager. It shows one pen of `pens` at a time and
// counts the clicks of all of them. The shell's context-action button calls ChangePen
// (the next pen, after the last the first again); the reset button calls Reset (every
// pen released, the first pen shown, the counter 0). The counter panel (the parent of
// `penClickCountText`) appears once the app lets the toy play; taps count before that.
//
// Scene fields: penClickCountText, pens (each with a PenClick on itself or a child). An
// AudioSource on the manager's object voices the release of a pen that a reset hides.
//
// On start (and when the screen changes size) the camera frames the pen, its nib out,
// in the band between the counter panel and the banner, with a margin on every side:
// farther back where the band is short (a tablet), centred on every shape.
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
}
namespace engine::ui {
class Text;
}
class PenClick;

class PenManager : public engine::Component {
  ENGINE_COMPONENT(PenManager)

 public:
  static engine::Ref<PenManager> instance;

  int penClickCounter = 0;
  engine::Ref<engine::ui::Text> penClickCountText;
  std::vector<engine::Ref<engine::GameObject>> pens;
  int penIndex = 0;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Reset();
  void ChangePen();
  // Counts one click and shows the counter (called by PenClick).
  void CountClick();

 private:
  void ShowCounter();
  void FramePens();
  PenClick* ClickOf(size_t index) const;
  engine::Ref<engine::AudioSource> _audSrc;
  engine::Vec2 framedFor_{0.0f};  // the screen size the camera was framed for
};
