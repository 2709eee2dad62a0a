/*
 * Looks up two audio sources by object name as the component wakes and plays clips on whichever
 * source a caller passes in. Awake fills both source fields through SourceOn, which gives null
 * when the object or its component is absent; the play methods accept that null, so a scene
 * without sounds still runs.
 */
#include "toys/neon_maze/Sound.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/ToyKit.h"

namespace NeonMaze {

engine::Ref<Sound> Sound::soundInstance;

ENGINE_REGISTER_COMPONENT(Sound);

void Sound::Visit(engine::FieldVisitor& v) {
  v.Field("rollingBall", rollingBall);
  v.Field("touchWall", touchWall);
  v.Field("neonMazeVictory", neonMazeVictory);
}

engine::AudioSource* Sound::SourceOn(const char* objectName) {
  // Objects later in the scene file are not active yet during creation: look at all.
  engine::GameObject* g = world().FindIncludingInactive(objectName);
  engine::AudioSource* source = g ? g->GetComponent<engine::AudioSource>() : nullptr;
  if (!source)
    engine::LogWarning("NeonMaze: no audio source on an object named '", objectName, "'; its sounds stay silent");
  return source;
}

void Sound::Awake() {
  // A copy that fails to claim the slot leaves before the lookups, so its two source fields stay
  // empty.
  if (!toykit::ClaimInstance(soundInstance, this)) return;
  RollingAudioSource = SourceOn("RollingSoundSource");
  OtherAudioSource = SourceOn("OtherEffectsSource");
}

// Nothing here turns looping on; whether the clip repeats is up to the source's own loop setting.
void Sound::PlayLoop(const engine::ClipAsset& clip, engine::AudioSource* audioSource) {
  if (!audioSource) return;
  audioSource->SetClip(clip);
  audioSource->Play();
}

void Sound::PlayOnce(const engine::ClipAsset& clip, engine::AudioSource* audioSource, float volumeScale) {
  if (!audioSource) return;
  audioSource->PlayOneShot(clip, volumeScale);
}

}  // namespace NeonMaze
