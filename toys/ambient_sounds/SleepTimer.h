// SleepTimer: the mixer's sleep timer, a pill button below the sliders. A tap steps it
// off -> 15 -> 30 -> 60 min -> off, each step counting down from its full time; the
// button shows the time left (whole minutes and seconds) and the moon turns gold while it
// runs. At the end the mix fades out over 30 s and the layers stop (the mixer reads
// GainAt every frame). The timer belongs to the run, like the mix: it keeps counting in
// real time while the user is in another toy, and a timer that ran out there leaves the
// mixer asleep when the user comes back.
//
// Scene fields: label (the button's Text), moon (the icon Image).
#pragma once
#include <string>

#include "engine/core/Object.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace AmbientSounds {

class SleepTimer : public engine::Component {
  ENGINE_COMPONENT(AmbientSounds::SleepTimer)

 public:
  static constexpr float kFadeSeconds = 30.0f;
  static constexpr int kSteps[] = {0, 15, 30, 60};

  engine::Ref<engine::ui::Text> label;
  engine::Ref<engine::ui::Image> moon;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

  // --- the run's timer (real seconds since start-up) ---
  // The next step; returns its minutes (0 = off).
  static int Cycle(double now);
  static int minutes();  // the running step, 0 when off
  // 1 before the end, falling to 0 over the fade, 0 once asleep; reaching 0 puts the mix
  // to sleep and the timer off.
  static float GainAt(double now);
  static bool asleep();
  // The user moved a slider: a fade in progress is cancelled and the mix is awake.
  static void Wake(double now);
  static double secondsLeft(double now);
  static void ResetForTest();

 private:
  void ShowLabel(double now);
  int shownSeconds_ = -2;
  int shownMinutes_ = -1;
};

}  // namespace AmbientSounds
