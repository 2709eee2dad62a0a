// PaintBall::Sound: the paint-ball scene's splash source and its three splash clips.
//
// The first one created claims `soundInstance`; a later copy removes its own object. On
// creation it finds the source on the object named "SplashSource" and lists the clips in
// `audioClipArray` (splash1, splash2, splash3). PlayOnce plays entry `indexOfClip` of the
// list, or with kRandomClip a clip drawn uniformly from it. A missing source or clip is
// logged once and simply not heard.
//
// Scene fields: splash1, splash2, splash3, throwClip ("clip:NAME"; the throw's whoosh).
#pragma once
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"

namespace PaintBall {

class Sound final : public engine::Component {
 public:
  // Registered as "PaintBall::Sound": other toys have components of the same short name.
  static constexpr std::string_view kTypeName = "PaintBall::Sound";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr int kRandomClip = 4;  // PlayOnce index: any of the three, drawn at random

  static engine::Ref<Sound> soundInstance;

  engine::Ref<engine::AudioSource> SplashSource;
  engine::ClipAsset splash1, splash2, splash3;
  engine::ClipAsset throwClip;
  std::vector<engine::ClipAsset> audioClipArray;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Plays entry `indexOfClip` of audioClipArray once on the source at volumeScale;
  // kRandomClip draws one. Any other index plays nothing (logged).
  void PlayOnce(engine::AudioSource* audioSource, float volumeScale, int indexOfClip);
  // Sets the source's clip and starts it.
  void PlayLoop(const engine::ClipAsset& clip, engine::AudioSource* audioSource);
  // The whoosh of a thrown ball, on the splash source.
  void PlayThrow();
};

}  // namespace PaintBall
