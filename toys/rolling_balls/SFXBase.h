// CommonScripts::SFXBase: the one sound player of the run. The first one created claims
// `Instance` and survives scene changes; a later one (its scene entered again) destroys
// its own object, and the first keeps playing. Clips play once on its audio source, over
// whatever already sounds.
#pragma once
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"

namespace CommonScripts {

class SFXBase final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "CommonScripts::SFXBase";
  std::string_view TypeName() const override { return kTypeName; }

  static engine::Ref<SFXBase> Instance;
  engine::Ref<engine::AudioSource> audioSource;

  void Awake() override;
  void OnDestroy() override;
  // Plays the clip once; volumeScale (0..1) lets a soft knock sound soft.
  void PlaySound(const engine::ClipAsset& clip, float volumeScale = 1.0f);
};

}  // namespace CommonScripts
