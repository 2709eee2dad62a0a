/*
 * Turns the shell's string notifications into analytics events and sends them through InitFlurry.
 * Start copies the stored settings, and SettingsReport later compares the current values with that
 * copy. Tap counts and play time build up in inherited members during a game visit; CounterReport
 * and the "BackButton" branch send them under gameName and zero them. One settings report uses up
 * isSettingLogFired, and a settings toggle frees it again.
 */
#include "services/FlurryManager.h"

#include <charconv>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "services/InitFlurry.h"
#include "shell/GameContsants.h"
#include "shell/ToyScenes.h"

ENGINE_REGISTER_COMPONENT(FlurryManager);

engine::Ref<FlurryManager> FlurryManager::instance;

void FlurryManager::Awake() {
  if (instance) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  AnalyticsRouterBase::instance = this;
  world().DontDestroyOnLoad(gameObject());
}

void FlurryManager::OnDestroy() {
  // A duplicate removed in Awake must not clear the reference to the surviving router.
  if (instance.get() != this) return;
  instance.Reset();
  if (AnalyticsRouterBase::instance.get() == this) AnalyticsRouterBase::instance.Reset();
}

void FlurryManager::Start() {
  if (instance.get() != this) return;
  settingsMusic = GameContsants::GetMusic();
  settingsSound = GameContsants::GetMute();
  gdprConsent = GameContsants::GetConsent();
  resetCount = 0;
  changeCount = 0;
}

void FlurryManager::OnApplicationQuit() {
  if (instance.get() != this) return;
  FireFlurryLog("Settings", "default");
  FireFlurryLog("GameUI", "OtherButtons");
}

const char* FlurryManager::OnOff(int stored) { return stored == 0 ? "On" : "Off"; }

std::string FlurryManager::SessionTimeText(float seconds) {
  char buf[32];
  // The longest text at seven digits, such as -1.234568e-38, has 13 characters, so it fits and the
  // error code needs no check.
  auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::general, 7);
  return std::string(buf, r.ptr);
}

bool FlurryManager::HasGame(const char* what) const {
  if (!gameName.empty()) return true;
  engine::LogDebug("Analytics: no game opened yet; '", what, "' not sent");
  return false;
}

void FlurryManager::SettingsReport() {
  if (isSettingLogFired) return;
  // Set before comparing, so a report that finds no difference is used up as well.
  isSettingLogFired = true;
  const int music = GameContsants::GetMusic();
  // The snapshot is not updated after sending, so a setting that still differs is sent again by
  // the next report.
  if (settingsMusic != music) InitFlurry::LogFlurry("Settings", "BG music", OnOff(music), false);
  const int mute = GameContsants::GetMute();
  if (settingsSound != mute) InitFlurry::LogFlurry("Settings", "Sfx", OnOff(mute), false);
  const std::string consent = GameContsants::GetConsent();
  if (gdprConsent != consent) InitFlurry::LogFlurry("Settings", "I button", consent, false);
}

void FlurryManager::CounterReport() {
  if (!gameName.empty()) {
    if (resetCount >= 1) InitFlurry::LogFlurry(gameName, "Reset tapped", std::to_string(resetCount), false);
    const ToySceneRules& rules = RulesOfGame(gameName);
    // The game's rules choose which counter is reported: with 4 changes and 5 random colours,
    // PaintBall sends 5.
    const int count = rules.changeCount == ToySceneRules::Count::Changes         ? changeCount
                      : rules.changeCount == ToySceneRules::Count::RandomColours ? randomColorCount
                                                                                 : 0;
    if (count >= 1) InitFlurry::LogFlurry(gameName, std::string(rules.changeParam), std::to_string(count), false);
  }
  // Cleared even without a game, so earlier taps do not count towards the next visit.
  resetCount = 0;
  changeCount = 0;
  randomColorCount = 0;
}

void FlurryManager::FireFlurryLog(const std::string& eventName, const std::string& btnClicked) {
  if (eventName == "Settings") {
    SettingsReport();
  } else if (eventName == "GameSelection") {
    InitFlurry::LogFlurry("Game selection", "Game Opened", gameName, true);
  } else if (eventName == "BackButton") {
    if (HasGame("Session time")) InitFlurry::LogFlurry(gameName, "Session time", SessionTimeText(timer), false);
    timer = 0.0f;
  } else if (eventName == "GameUI") {
    if (btnClicked == "Mute") {
      if (HasGame("Sfx")) InitFlurry::LogFlurry(gameName, "Sfx", OnOff(GameContsants::GetMute()), false);
    } else if (btnClicked == "OtherButtons") {
      CounterReport();
    }
  } else if (eventName == "RateUs") {
    if (GameContsants::GetRated() == "Rated") InitFlurry::LogFlurryWithoutParam("RateUsTapped");
  }
}
