// NeonMaze::Sound: a maze scene's two audio sources and its three clips.
//
// The first one created claims `soundInstance`; a later copy removes its own object.
// On creation it finds the sources on the objects named "RollingSoundSource" (the
// rolling loop) and "OtherEffectsSource" (knocks and the victory sound). A missing
// object is logged once and its sounds are simply not played.
//
// Scene fields: rollingBall, touchWall, neonMazeVictory ("clip:NAME").
#pragma once
#include "engine/audio/Audio.h"
#include "engine/core/Object.h"

namespace NeonMaze {

class Sound final : public engine::Component {
  // Registered as "NeonMaze::Sound": other toys have classes of the same short name.
  ENGINE_NAMESPACED_COMPONENT(NeonMaze, Sound)

 public:
  static engine::Ref<Sound> soundInstance;

  engine::Ref<engine::AudioSource> RollingAudioSource;
  engine::Ref<engine::AudioSource> OtherAudioSource;
  engine::ClipAsset rollingBall;
  engine::ClipAsset touchWall;
  engine::ClipAsset neonMazeVictory;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // Sets the source's clip and starts it (a null source does nothing).
  void PlayLoop(const engine::ClipAsset& clip, engine::AudioSource* audioSource);
  // Plays the clip once over whatever the source already plays.
  void PlayOnce(const engine::ClipAsset& clip, engine::AudioSource* audioSource, float volumeScale);

 private:
  engine::AudioSource* SourceOn(const char* objectName);
};

}  // namespace NeonMaze
