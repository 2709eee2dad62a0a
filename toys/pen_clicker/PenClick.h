// PenClick: the push button of one retractable pen. A pointer going down on the button's
// collider clicks the pen: the first click pushes the button in (by -btnOffset) and
// brings the nib out (by -nibOffset) with the push sound, the next releases both with
// the release sound; every click counts on the manager's counter. Reset releases the
// pen and puts button and nib back at their resting positions.
//
// Scene fields: nib, originalPosBtn, originalPosNib, btnOffset, nibOffset,
// penClickSounds (0 push, 1 release). The button's object carries a collider and an
// AudioSource.
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
}

class PenClick : public engine::Component {
  ENGINE_COMPONENT(PenClick)

 public:
  engine::Ref<engine::GameObject> nib;
  engine::Vec3 originalPosBtn{0.0f};
  engine::Vec3 originalPosNib{0.0f};
  engine::Vec3 btnOffset{0.0f};
  engine::Vec3 nibOffset{0.0f};
  bool penClicked = false;
  std::vector<engine::ClipAsset> penClickSounds;
  engine::Ref<engine::AudioSource> _audSrc;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void OnPointerDown() override;

  void Reset();

 private:
  void Move(float direction);  // +1 releases, -1 pushes in
  void PlaySound(size_t index);
};
