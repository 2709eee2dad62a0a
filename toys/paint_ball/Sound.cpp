/*
 * Plays the splash and throw sounds through one shared instance. Awake claims that instance, finds
 * the audio source by object name and gathers the splash clips into an array; PlayOnce then picks
 * from the array by index or at random. OnDestroy gives the instance up again.
 */
#include "toys/paint_ball/Sound.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace PaintBall {

engine::Ref<Sound> Sound::soundInstance;

ENGINE_REGISTER_COMPONENT(Sound);

void Sound::Visit(engine::FieldVisitor& v) {
  v.Field("splash1", splash1);
  v.Field("splash2", splash2);
  v.Field("splash3", splash3);
  v.Field("throwClip", throwClip);
}

void Sound::Awake() {
  if (!soundInstance) {
    soundInstance = this;
  } else if (soundInstance.get() != this) {
    // A duplicate removes its whole object and returns before it looks up a source or clips.
    world().Destroy(gameObject());
    return;
  }
  // Objects later in the scene file are not active yet during creation: look at all.
  engine::GameObject* g = world().FindIncludingInactive("SplashSource");
  SplashSource = g ? g->GetComponent<engine::AudioSource>() : nullptr;
  if (!SplashSource)
    engine::LogWarning("PaintBall::Sound: no audio source on an object named 'SplashSource'; splashes stay silent");
  audioClipArray = {splash1, splash2, splash3};
  int missing = 0;
  // An id of 0 marks a missing clip. It keeps its slot, so the other indices do not shift.
  for (const engine::ClipAsset& clip : audioClipArray) missing += clip.id == 0 ? 1 : 0;
  if (missing > 0)
    engine::LogWarning("PaintBall::Sound '", gameObject()->Path(), "': ", missing,
                       " of the splash clips are missing; those splashes stay silent");
}

void Sound::OnDestroy() {
  // A destroyed duplicate must not clear the surviving instance.
  if (soundInstance.get() == this) soundInstance.Reset();
}

void Sound::PlayOnce(engine::AudioSource* audioSource, float volumeScale, int indexOfClip) {
  const int count = static_cast<int>(audioClipArray.size());
  if (indexOfClip == kRandomClip && count > 0) indexOfClip = world().random().Range(0, count);
  // With three clips, 0 to 2 pass; 3 or a negative index is logged and dropped.
  if (indexOfClip < 0 || indexOfClip >= count) {
    engine::LogWarning("PaintBall::Sound: no splash clip at index ", indexOfClip);
    return;
  }
  const engine::ClipAsset& clip = audioClipArray[static_cast<size_t>(indexOfClip)];
  // A missing clip is skipped without a log, since Awake has already warned about it.
  if (!audioSource || clip.id == 0) return;
  audioSource->PlayOneShot(clip, volumeScale);
}

void Sound::PlayLoop(const engine::ClipAsset& clip, engine::AudioSource* audioSource) {
  if (!audioSource) return;
  audioSource->SetClip(clip);
  audioSource->Play();
}

void Sound::PlayThrow() {
  if (engine::AudioSource* source = SplashSource.get(); source && throwClip.id != 0)
    source->PlayOneShot(throwClip, 0.6f);
}

}  // namespace PaintBall
