// GameManager: the one app controller. Created with the first scene, it survives every
// scene change. It writes the settings defaults, draws the overlay's setting icons,
// applies the music and sound-effect settings to each scene, gives buttons their click
// sound, shows the agreement popup until the terms are accepted, turns the device back
// key into the shell's back action and paces interstitials and the rate-us popup.
//
// Toy-facing API (main thread):
//   GameManager::instance        the live controller (a handle; empty before start-up)
//   instance->startPlaying       true while the loaded toy may take input; read it every
//                                frame and ignore touches while it is false
//   instance->gameNotFocus       true while an interstitial or the rate-us popup is in front
//   instance->AmbientIndex, isAmbientOpened   the ambient mixer's memory for the run
//   instance->PlayClickSound()   the shell's button click
//
// Pacing counters (settings "InterstitialCount" A and "RateUs" R): IncreaseCount() moves
// A through 0..3 and R through 0..5; at a back press with A = 3, DisplayAdOrRateUs()
// decides between an interstitial and the rate-us popup and SetCounters() wraps them.
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
namespace ui {
class Button;
}
}  // namespace engine

class GameManager : public engine::Component {
  ENGINE_COMPONENT(GameManager)

 public:
  static engine::Ref<GameManager> instance;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void SetIcons();
  void SetAudioListener();
  void StartGameAfterLoad(bool startGame);
  void IncreaseCount();
  void DisplayAdOrRateUs();
  void SetCounters();
  void AdClosed();
  void RateUsClosed();
  void PlayClickSound();

  bool isMute = false;
  bool isMusic = false;  // true: background music switched OFF
  bool startPlaying = false;
  engine::Ref<engine::AudioSource> clickSound;
  engine::Ref<engine::GameObject> bgMusic;
  std::vector<engine::Ref<engine::ui::Button>> buttons;
  std::vector<engine::Ref<engine::ui::Button>> inGameUIBtns;
  bool gameNotFocus = false;
  bool isOpened = false;
  bool startTimer = false;
  std::vector<float> AmbientIndex;
  bool isAmbientOpened = false;

  // Play-time accumulator: game times at which a one-second wait started this way ends
  // (a ring, so a frame adds no allocation once it has grown to the visit's needs).
  size_t pendingPlayTime() const { return timerCount_; }

 private:
  void PushTimer(double due);
  void RunDueTimers();

  std::vector<double> timerDue_;
  size_t timerHead_ = 0;
  size_t timerCount_ = 0;
};
