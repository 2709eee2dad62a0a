// BallManager: the look and the voice of one sponge ball. SetBall (when it starts and at
// every reset) puts the ball back at its slot's origin, leaving its velocity alone, and
// draws a material from `materials` and a sound from `emotionSounds`; PlaySound plays
// that sound once on the ball's own audio source, cutting whatever it played.
//
// Scene fields: materials, emotionSounds. The ball's object carries a MeshRenderer and
// an AudioSource.
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class MeshRenderer;
}  // namespace engine

namespace SpongeBall {

class BallManager final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "SpongeBall::BallManager";
  std::string_view TypeName() const override { return kTypeName; }

  std::vector<engine::MaterialAsset> materials;
  engine::Ref<engine::MeshRenderer> meshRenderer;
  engine::Ref<engine::AudioSource> audSource;
  std::vector<engine::ClipAsset> emotionSounds;
  engine::ClipAsset emotionSoundClip;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;

  void SetBall();
  void PlaySound();
  // Index of the look drawn last (-1 before the first).
  int lookIndex() const { return lookIndex_; }

 private:
  int lookIndex_ = -1;
};

}  // namespace SpongeBall
