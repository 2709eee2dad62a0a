/*
 * Awake gives each entry of the sound list its own AudioSource and stores it in that entry; Play
 * looks an entry up by name and drives its source. Play therefore depends on Awake having run, and
 * the theme is started from Start. The static instance ties managers together: Awake claims it,
 * OnDestroy releases it and Active reads it.
 */
#include "toys/popcorn/AudioManager.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Popcorn {

ENGINE_REGISTER_COMPONENT(AudioManager);

engine::Ref<AudioManager> AudioManager::instance;

void AudioManager::Visit(engine::FieldVisitor& v) {
  v.Field("audiolistner", audiolistner);
  v.Field("sounds", sounds);
}

void AudioManager::Awake() {
  if (!instance)
    instance = this;
  else if (instance.get() != this)
    world().Destroy(gameObject());  // at the end of the frame; the sources are still made
  for (Sound& s : sounds) {
    auto* src = gameObject()->AddComponent<engine::AudioSource>();
    src->playOnAwake = false;
    src->SetClip(s.clip);
    src->SetLoop(s.loop);
    s.source = src;
  }
}

void AudioManager::Start() { Play("Theme"); }

void AudioManager::OnDestroy() {
  // A duplicate manager comes through here too, and must leave the first one's claim in place.
  if (instance.get() == this) instance.Reset();
}

AudioManager* AudioManager::Active(engine::World& world) {
  if (AudioManager* m = instance.get(); m && m->isActiveAndEnabled()) return m;
  return world.FindObjectOfType<AudioManager>();
}

// The result points into sounds, so adding or removing entries can leave it dangling.
const Sound* AudioManager::Find(std::string_view name) const {
  for (const Sound& s : sounds)
    if (s.name == name) return &s;
  return nullptr;
}

void AudioManager::Play(std::string_view name) {
  const Sound* s = Find(name);
  if (!s) {
    engine::LogWarning("Sound: ", name, " not found!");
    return;
  }
  engine::AudioSource* src = s->source.get();
  if (!src) return;
  engine::Random& rnd = world().random();
  // With volume 0.75 and variance 0.1, v stays within 0.05 either way, giving 0.7125 to 0.7875.
  const float v = rnd.Range(-s->volumeVariance * 0.5f, s->volumeVariance * 0.5f);
  const float p = rnd.Range(-s->pitchVariance * 0.5f, s->pitchVariance * 0.5f);
  src->SetVolume(s->volume * (1.0f + v));
  src->SetPitch(s->pitch * (1.0f + p));
  src->Play();
}

void AudioManager::mute() {
  engine::AudioListener::SetPause(true);
  if (engine::GameObject* obj = audiolistner.get())
    if (auto* l = obj->GetComponent<engine::AudioListener>()) l->SetEnabled(false);
  world().DontDestroyOnLoad(gameObject());
}

void AudioManager::unmute() {
  engine::AudioListener::SetPause(false);
  if (engine::GameObject* obj = audiolistner.get())
    if (auto* l = obj->GetComponent<engine::AudioListener>()) l->SetEnabled(true);
  world().DontDestroyOnLoad(gameObject());
}

}  // namespace Popcorn
