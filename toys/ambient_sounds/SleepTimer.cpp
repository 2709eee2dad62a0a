/*
 * Keeps one countdown for the whole process and shows it on a button. Nothing ticks: the state
 * holds an end time, and GainAt works out countdown, fade or sleep from the time passed in, ending
 * the timer itself when the fade is over. A tap runs Cycle and then ShowLabel, while the mixer
 * polls GainAt and calls Wake.
 */
#include "toys/ambient_sounds/SleepTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace AmbientSounds {

ENGINE_REGISTER_COMPONENT(SleepTimer);

namespace {

// The run's timer: process-wide, like the mix the app controller keeps.
struct RunTimer {
  int minutes = 0;      // the step that runs; 0 = off
  double endsAt = 0.0;  // real seconds since start-up
  bool asleep = false;
};
RunTimer g_timer;

const engine::Color kMoonOff(0.80f, 0.84f, 0.92f, 1.0f);
const engine::Color kMoonOn(1.0f, 0.84f, 0.45f, 1.0f);

}  // namespace

void SleepTimer::Visit(engine::FieldVisitor& v) {
  v.Field("label", label);
  v.Field("moon", moon);
}

void SleepTimer::Awake() {
  if (!label) engine::LogError("AmbientSounds::SleepTimer '", gameObject()->Path(), "': field 'label' is missing");
  engine::ui::Button* button = gameObject()->GetComponent<engine::ui::Button>();
  if (!button) {
    engine::LogError("AmbientSounds::SleepTimer '", gameObject()->Path(),
                     "': no Button on the object; it cannot be set");
    return;
  }
  engine::Ref<SleepTimer> self(this);
  button->onClick.AddListener([self] {
    if (SleepTimer* t = self.get()) {
      Cycle(t->world().time().realtimeSinceStartup);
      t->ShowLabel(t->world().time().realtimeSinceStartup);
    }
  });
}

void SleepTimer::Update() { ShowLabel(world().time().realtimeSinceStartup); }

void SleepTimer::ShowLabel(double now) {
  GainAt(now);  // a timer that ran out while the user was elsewhere ends here
  const int mins = g_timer.minutes;
  const double left = secondsLeft(now);
  // Rounded up, so 899.2 s left reads 15:00 and 0 is reached only when the fade begins; -1 marks a
  // timer that is off.
  const int secs = mins > 0 ? static_cast<int>(std::ceil(left)) : -1;
  // Text and colour are touched only on a change. The fields start at -2 and -1, which no real
  // state gives, so the first call draws.
  if (secs == shownSeconds_ && mins == shownMinutes_) return;
  shownSeconds_ = secs;
  shownMinutes_ = mins;
  engine::ui::Text* text = label.get();
  if (engine::ui::Image* icon = moon.get()) icon->SetColor(mins > 0 ? kMoonOn : kMoonOff);
  if (!text) return;
  char buf[32];
  if (mins == 0)
    std::snprintf(buf, sizeof buf, "Sleep timer");
  else if (secs <= 0)
    std::snprintf(buf, sizeof buf, "Goodnight");
  else
    std::snprintf(buf, sizeof buf, "%d:%02d", secs / 60, secs % 60);
  text->SetText(buf);
}

int SleepTimer::Cycle(double now) {
  size_t next = 0;
  // minutes holds a value from kSteps, so a match is found: 30 at index 2 leads to 60, and 60
  // wraps to 0. A tap during the fade also steps on, which brings the gain back to 1.
  for (size_t i = 0; i < std::size(kSteps); ++i)
    if (kSteps[i] == g_timer.minutes) next = (i + 1) % std::size(kSteps);
  g_timer.minutes = kSteps[next];
  g_timer.endsAt = now + 60.0 * g_timer.minutes;
  return g_timer.minutes;
}

int SleepTimer::minutes() { return g_timer.minutes; }
bool SleepTimer::asleep() { return g_timer.asleep; }

double SleepTimer::secondsLeft(double now) { return g_timer.minutes > 0 ? std::max(0.0, g_timer.endsAt - now) : 0.0; }

float SleepTimer::GainAt(double now) {
  // Tested first because minutes is 0 during sleep as well, and the next line would return full
  // gain.
  if (g_timer.asleep) return 0.0f;
  if (g_timer.minutes == 0 || now < g_timer.endsAt) return 1.0f;
  // k runs from 0 to 1 over the fade: 15 s past the end gives 0.5 and a gain of 0.25.
  const double k = (now - g_timer.endsAt) / kFadeSeconds;
  if (k >= 1.0) {
    g_timer.minutes = 0;
    g_timer.asleep = true;
    return 0.0f;
  }
  // Equal steps in loudness rather than in amplitude: the ear hears the fade as even.
  return static_cast<float>(std::pow(1.0 - k, 2.0));
}

void SleepTimer::Wake(double now) {
  g_timer.asleep = false;
  // A countdown that has not reached its end keeps running; one already fading is switched off, so
  // GainAt returns 1 again.
  if (g_timer.minutes > 0 && now >= g_timer.endsAt) g_timer.minutes = 0;
}

void SleepTimer::ResetForTest() { g_timer = RunTimer{}; }

}  // namespace AmbientSounds
