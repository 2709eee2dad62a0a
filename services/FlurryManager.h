// FlurryManager: the analytics router. It turns the shell's notifications into events
// (FireFlurryLog), reports the settings that differ from the snapshot taken when it
// started, and counts the reset, context-action and random-colour taps of a game visit
// to report them when the user leaves the game or the app quits.
//
//   AnalyticsRouterBase::instance->FireFlurryLog("GameSelection", "");   // the shell's calls
//
// Notifications: "Settings" (the settings report, once per change), "GameSelection",
// "BackButton" (the visit's play time), "GameUI" with "Mute" or "OtherButtons" (the
// counter report), "RateUs"; anything else is ignored. Quitting the app sends the
// settings report, then the counter report. One per run: the first created claims the
// instance and survives scene changes; a later copy removes itself.
#pragma once
#include <string>

#include "shell/ShellServices.h"

class FlurryManager : public AnalyticsRouterBase {
  ENGINE_COMPONENT(FlurryManager)

 public:
  static engine::Ref<FlurryManager> instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

  void FireFlurryLog(const std::string& eventName, const std::string& btnClicked) override;

  int settingsMusic = 0;    // "MusicOn" when the router started
  std::string gdprConsent;  // "AdvetisementStatus" when the router started

  // "On" for a stored 0, "Off" otherwise.
  static const char* OnOff(int stored);
  // The float's default decimal text: up to seven significant digits.
  static std::string SessionTimeText(float seconds);

 private:
  void SettingsReport();
  void CounterReport();
  // Events named after the game are not sent before a game has been opened.
  bool HasGame(const char* what) const;
};
