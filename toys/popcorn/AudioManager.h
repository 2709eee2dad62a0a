// Popcorn::AudioManager: the sound-by-name player. On creation it makes one audio source
// per named Sound (its clip and loop flag) on its own object; Play(name) plays the first
// Sound of exactly that name (case counts) from its start, its volume and pitch each
// spread by up to half their variance either way; an unknown name logs
// "Sound: NAME not found!" and plays nothing. At start it plays "Theme".
//
// The first manager claims `instance`; a later one removes its own object (its creation
// steps still run). mute() / unmute() pause and resume every sound of the app and switch
// the listener on `audiolistner`; both keep the manager across scene changes.
//
// Scene fields: sounds (name, clip, volume, volumeVariance, pitch, pitchVariance, loop),
// audiolistner.
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "toys/popcorn/Sound.h"

namespace Popcorn {

class AudioManager final : public engine::Component {
  ENGINE_COMPONENT(AudioManager)

 public:
  static engine::Ref<AudioManager> instance;

  engine::Ref<engine::GameObject> audiolistner;
  std::vector<Sound> sounds;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Play(std::string_view name);
  void mute();
  void unmute();

  // The scene's active manager (the popcorn scripts look it up each time they play).
  static AudioManager* Active(engine::World& world);
  const Sound* Find(std::string_view name) const;
};

}  // namespace Popcorn
