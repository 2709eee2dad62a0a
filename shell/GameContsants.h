// GameContsants: the one accessor of the persisted settings (the engine's settings
// store). It owns every key name and value encoding; nobody else builds key names.
//
// Toy-facing API (static, main thread, no caching: a value written is read back at once):
//   GetMute() / SetMute(int)            "MuteOn": 1 sound effects muted, 0 they play
//   GetMusic() / SetMusic(int)          "MusicOn": 1 music switched OFF, 0 music plays
//   GetVibration() / SetVibration(int)  "VibrationOn": only 1 counts as on
//   GetBannerLoaded()                   "BannerAdReady": "true" / "false"
//   GetMazeTut() / SetMazeTut(int)      "MazeTutorial"
// A key with no entry reads as "" (strings) or 0 (integers). Strings compare exactly.
#pragma once
#include <string>

namespace engine {
class SettingsStore;
}

class GameContsants {
 public:
  GameContsants() = delete;

  static void SetConsent(const std::string& consentChoice);  // "AdvetisementStatus"
  static std::string GetConsent();
  static void SetAgreed(const std::string& consentChoice);  // "Agreed"
  static std::string GetAgreed();
  static void SetAdvCount(int advCount);  // "InterstitialCount"
  static int GetAdvCount();
  static void SetRateCount(int rateCount);  // "RateUs"
  static int GetRateCount();
  static void SetRated(const std::string& rated);  // "PlayerRated"
  static std::string GetRated();
  static void SetBannerLoaded(const std::string& bannerAd);  // "BannerAdReady"
  static std::string GetBannerLoaded();
  static void SetInterstitialLoaded(const std::string& interAd);  // "InterstitialReady"
  static std::string GetInterstitialLoaded();
  static void SetMazeTut(int TutDone);  // "MazeTutorial"
  static int GetMazeTut();
  static void SetVibration(int isVibrate);  // "VibrationOn"
  static int GetVibration();
  static void SetMusic(int isMusic);  // "MusicOn"
  static int GetMusic();
  static void SetMute(int isMute);  // "MuteOn"
  static int GetMute();

  // The start-up defaults, in order; an entry that exists is never overwritten.
  // Run by the app controller's creation step.
  static void WriteStartupDefaults();

  // The store used (the process-wide one unless a test points elsewhere).
  static engine::SettingsStore& Store();
  static void UseStore(engine::SettingsStore* store);  // nullptr: the shared store
};
