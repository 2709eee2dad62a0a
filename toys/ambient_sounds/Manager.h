// AmbientSounds::Manager: the mixer of six looping layers (rain, fire, stars, sea, drops,
// key). Each layer's slider sets its volume 0..1 through the layer's volume operation,
// which also keeps the value in the app controller's AmbientIndex for the rest of the
// run. Once the shell lets the toy play, the sound objects are switched on; on the first
// visit of a run one random layer starts at 0.6, on later visits the stored mix
// (zeros included) comes back. The shell's reset button silences every layer.
//
// The sleep timer (SleepTimer) scales every layer by its fade; when the fade has
// reached silence the layers stop, and the next slider the user moves starts them again.
//
// Scene fields: rain, fire, Stars, Sea, Drops, key (objects with a looping AudioSource),
// soundsObj (the six sliders in layer order), audioSources (objects switched on at the
// start of play).
#pragma once
#include <array>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
namespace ui {
class Slider;
}
}  // namespace engine

namespace AmbientSounds {

class Manager : public engine::Component {
  ENGINE_COMPONENT(AmbientSounds::Manager)

 public:
  static constexpr int kLayers = 6;
  static constexpr float kFirstVolume = 0.6f;

  engine::Ref<engine::GameObject> rain, fire, Stars, Sea, Drops, key;
  std::vector<engine::Ref<engine::GameObject>> soundsObj;
  std::vector<engine::Ref<engine::GameObject>> audioSources;
  bool setAudioOn = false;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  // The six volume operations (0..1; other values are clamped with a log line).
  void rainvolome(float rainVolume) { SetLayer(0, rainVolume); }
  void firvolome(float fireVolume) { SetLayer(1, fireVolume); }
  void starsvolome(float starsVolume) { SetLayer(2, starsVolume); }
  void seavolome(float seaVolume) { SetLayer(3, seaVolume); }
  void dropsvolome(float dropsVolume) { SetLayer(4, dropsVolume); }
  void Keyvolome(float keyVolume) { SetLayer(5, keyVolume); }
  void Volume(int layer, float v);  // the operation of a layer by index
  void Reset();

  // What a slider does when the user moves it: the layer's operation, and the mix wakes
  // up from the sleep timer (a fade in progress is cancelled, stopped layers play again).
  void OnSliderMoved(int layer, float v);

  float gain() const { return gain_; }
  bool asleep() const { return asleep_; }
  engine::AudioSource* Source(int layer) const;

 private:
  void SetLayer(int layer, float v);
  void ShowOnSlider(int layer, float v);
  void ApplyGain(float g);
  std::vector<float>& Mix();
  engine::GameObject* LayerObject(int layer) const;

  std::array<engine::Ref<engine::AudioSource>, kLayers> sources_{};
  std::array<engine::Ref<engine::ui::Slider>, kLayers> sliders_{};
  std::array<uint32_t, kLayers> listeners_{};
  std::vector<float> localMix_;  // used only without an app controller
  float gain_ = 1.0f;
  bool asleep_ = false;
  bool hooked_ = false;
};

}  // namespace AmbientSounds
