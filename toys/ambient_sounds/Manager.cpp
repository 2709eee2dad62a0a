/*
 * Plays six looping layers, each at its slider's value times the sleep timer's gain. A slider move
 * goes through OnSliderMoved to SetLayer, which sets the source's volume and stores the unscaled
 * value in the vector Mix() returns. Awake must come first: it sizes that vector and looks up the
 * sources and sliders the rest reaches by layer index. Update opens the mix once play starts, then
 * follows the timer each frame.
 */
#include "toys/ambient_sounds/Manager.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/ambient_sounds/SleepTimer.h"

namespace AmbientSounds {

ENGINE_REGISTER_COMPONENT(Manager);

namespace {
// Indexed by layer for log messages; the order has to match LayerObject and the numbers in the
// volume operations.
const char* const kLayerNames[Manager::kLayers] = {"rain", "fire", "Stars", "Sea", "Drops", "key"};
}

void Manager::Visit(engine::FieldVisitor& v) {
  v.Field("rain", rain);
  v.Field("fire", fire);
  v.Field("Stars", Stars);
  v.Field("Sea", Sea);
  v.Field("Drops", Drops);
  v.Field("key", key);
  v.Field("soundsObj", soundsObj);
  v.Field("audioSources", audioSources);
}

engine::GameObject* Manager::LayerObject(int layer) const {
  const engine::Ref<engine::GameObject>* refs[kLayers] = {&rain, &fire, &Stars, &Sea, &Drops, &key};
  return layer >= 0 && layer < kLayers ? refs[layer]->get() : nullptr;
}

engine::AudioSource* Manager::Source(int layer) const {
  return layer >= 0 && layer < kLayers ? sources_[static_cast<size_t>(layer)].get() : nullptr;
}

std::vector<float>& Manager::Mix() {
  GameManager* gm = GameManager::instance.get();
  return gm ? gm->AmbientIndex : localMix_;
}

void Manager::Awake() {
  if (!GameManager::instance)
    engine::LogError("AmbientSounds::Manager '", gameObject()->Path(),
                     "': no app controller; the mix lasts only this visit");
  // One entry per slider; entries from an earlier visit of this run keep their values.
  std::vector<float>& mix = Mix();
  // Both steps only grow the vector, so stored values survive. With four sliders the second still
  // brings it to six entries, which Update and ApplyGain index without a check.
  if (mix.size() < soundsObj.size()) mix.resize(soundsObj.size(), 0.0f);
  if (mix.size() < static_cast<size_t>(kLayers)) mix.resize(kLayers, 0.0f);
  for (int i = 0; i < kLayers; ++i) {
    engine::GameObject* obj = LayerObject(i);
    engine::AudioSource* src = obj ? obj->GetComponent<engine::AudioSource>() : nullptr;
    if (!src)
      engine::LogError("AmbientSounds::Manager '", gameObject()->Path(), "': layer '", kLayerNames[i],
                       "' has no sound object with an AudioSource; it stays silent");
    else if (!src->clip)
      engine::LogError("AmbientSounds::Manager '", gameObject()->Path(), "': layer '", kLayerNames[i],
                       "' has no clip; it stays silent");
    sources_[static_cast<size_t>(i)] = src;
    engine::GameObject* s = i < static_cast<int>(soundsObj.size()) ? soundsObj[static_cast<size_t>(i)].get() : nullptr;
    engine::ui::Slider* slider = s ? s->GetComponent<engine::ui::Slider>() : nullptr;
    if (!slider)
      engine::LogError("AmbientSounds::Manager '", gameObject()->Path(), "': soundsObj entry ", i,
                       " is not a slider; layer '", kLayerNames[i], "' cannot be set");
    sliders_[static_cast<size_t>(i)] = slider;
  }
  // The sliders call the volume operations when the user moves them.
  engine::Ref<Manager> self(this);
  for (int i = 0; i < kLayers; ++i)
    if (engine::ui::Slider* slider = sliders_[static_cast<size_t>(i)].get())
      listeners_[static_cast<size_t>(i)] = slider->onValueChanged.AddListener([self, i](float v) {
        if (Manager* m = self.get()) m->OnSliderMoved(i, v);
      });
}

void Manager::OnEnable() {
  if (hooked_) return;
  hooked_ = true;
  engine::Ref<Manager> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (Manager* m = self.get()) m->Reset();
  });
}

void Manager::Start() {
  // Read before GainAt, which may itself put an expired timer to sleep. asleep_ then stays false
  // with gain_ at 0, and Update stops the layers once play has started.
  asleep_ = SleepTimer::asleep();
  gain_ = SleepTimer::GainAt(world().time().realtimeSinceStartup);
}

void Manager::Update() {
  GameManager* gm = GameManager::instance.get();
  if (!setAudioOn && gm && gm->startPlaying) {
    setAudioOn = true;
    for (const auto& obj : audioSources)
      if (engine::GameObject* o = obj.get()) o->SetActive(true);
    if (!gm->isAmbientOpened) {
      gm->isAmbientOpened = true;
      const int layer = world().random().Range(0, kLayers);
      Volume(layer, kFirstVolume);
      ShowOnSlider(layer, kFirstVolume);
    } else {
      for (int i = 0; i < kLayers; ++i) {
        const float v = Mix()[static_cast<size_t>(i)];
        Volume(i, v);
        ShowOnSlider(i, v);
      }
    }
    // The check at the end of Update reacts to a change, so it would miss a mix that was already
    // asleep at Start.
    if (asleep_)
      for (int i = 0; i < kLayers; ++i)
        if (engine::AudioSource* s = Source(i)) s->Stop();
  }
  if (!setAudioOn) return;
  // GainAt has to run before asleep() is read: it sets that flag when the fade ends, so the layers
  // go silent and stop in the same frame.
  const float g = SleepTimer::GainAt(world().time().realtimeSinceStartup);
  if (g != gain_) ApplyGain(g);
  if (SleepTimer::asleep() && !asleep_) {
    asleep_ = true;
    for (int i = 0; i < kLayers; ++i)
      if (engine::AudioSource* s = Source(i)) s->Stop();
  }
}

void Manager::ApplyGain(float g) {
  gain_ = g;
  for (int i = 0; i < kLayers; ++i)
    if (engine::AudioSource* s = Source(i)) s->SetVolume(Mix()[static_cast<size_t>(i)] * gain_);
}

void Manager::Volume(int layer, float v) { SetLayer(layer, v); }

void Manager::SetLayer(int layer, float v) {
  if (layer < 0 || layer >= kLayers) return;
  // Written as a negation so that NaN, which fails both comparisons, is caught too. 1.4 becomes 1
  // and -0.2 becomes 0; NaN and either infinity become 0.
  if (!(v >= 0.0f && v <= 1.0f)) {
    const float clamped = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    engine::LogWarning("AmbientSounds::Manager: volume ", v, " for layer '", kLayerNames[layer], "' is outside 0..1; ",
                       clamped, " is used");
    v = clamped;
  }
  if (engine::AudioSource* s = Source(layer)) s->SetVolume(v * gain_);
  std::vector<float>& mix = Mix();
  if (mix.size() <= static_cast<size_t>(layer)) mix.resize(static_cast<size_t>(layer) + 1, 0.0f);
  mix[static_cast<size_t>(layer)] = v;
}

// layer must be within 0..kLayers-1; unlike SetLayer, this indexes without a check.
void Manager::ShowOnSlider(int layer, float v) {
  // Fill and knob both show the value; the slider tells no one (the layer is already set).
  if (engine::ui::Slider* s = sliders_[static_cast<size_t>(layer)].get()) s->SetValueWithoutNotify(v);
}

void Manager::OnSliderMoved(int layer, float v) {
  const double now = world().time().realtimeSinceStartup;
  // Taken before Wake clears the timer's flag; asleep() also covers a sleep that Update has not
  // yet copied to asleep_.
  const bool wasAsleep = asleep_ || SleepTimer::asleep();
  SleepTimer::Wake(now);
  SetLayer(layer, v);
  // After Wake the gain is 1, but SetLayer still used the old one: 0.8 moved at gain 0.25 was set
  // to 0.2. ApplyGain corrects it along with the other layers.
  const float g = SleepTimer::GainAt(now);
  if (g != gain_) ApplyGain(g);
  if (wasAsleep) {
    asleep_ = false;
    // Before play has started, clearing asleep_ is enough: Update then skips its stop after
    // switching the objects on.
    if (setAudioOn)
      for (int i = 0; i < kLayers; ++i)
        if (engine::AudioSource* s = Source(i)) s->Play();
  }
}

// Uses the volume operations, not OnSliderMoved, so it neither wakes a sleeping mix nor cancels a
// fade.
void Manager::Reset() {
  rainvolome(0.0f);
  firvolome(0.0f);
  starsvolome(0.0f);
  seavolome(0.0f);
  dropsvolome(0.0f);
  Keyvolome(0.0f);
  for (int i = 0; i < kLayers; ++i) ShowOnSlider(i, 0.0f);
}

}  // namespace AmbientSounds
