/*
 * Gives typed, named access to the persisted settings on top of a string-keyed store. Each public
 * setter and getter pairs one key constant with the string or integer helper that fits its type,
 * and the helpers go through Store(), which picks the store at call time. Nothing is held here
 * except the override pointer, so a redirect takes effect from the next call. WriteStartupDefaults
 * has to run before code that compares strings such as the agreed or rated state, since a key with
 * no entry matches none of them.
 */
#include "shell/GameContsants.h"

#include "engine/storage/SettingsStore.h"

namespace {
// Not owned: whoever sets it must keep the store alive until UseStore points elsewhere.
engine::SettingsStore* overrideStore = nullptr;

// These spellings identify saved entries; altering one, odd or not, leaves the old value unread
// and the default gets written under the new key.
constexpr const char* kConsent = "AdvetisementStatus";
constexpr const char* kAgreed = "Agreed";
constexpr const char* kAdvCount = "InterstitialCount";
constexpr const char* kRateCount = "RateUs";
constexpr const char* kRated = "PlayerRated";
constexpr const char* kBanner = "BannerAdReady";
constexpr const char* kInterstitial = "InterstitialReady";
constexpr const char* kMazeTut = "MazeTutorial";
constexpr const char* kVibration = "VibrationOn";
constexpr const char* kMusic = "MusicOn";
constexpr const char* kMute = "MuteOn";

void SetS(const char* key, const std::string& v) { GameContsants::Store().SetString(key, v); }
std::string GetS(const char* key) { return GameContsants::Store().GetString(key); }
void SetI(const char* key, int v) { GameContsants::Store().SetInt(key, v); }
int GetI(const char* key) { return GameContsants::Store().GetInt(key); }
bool Has(const char* key) { return GameContsants::Store().HasKey(key); }
}  // namespace

engine::SettingsStore& GameContsants::Store() {
  return overrideStore ? *overrideStore : engine::SettingsStore::Shared();
}
void GameContsants::UseStore(engine::SettingsStore* store) { overrideStore = store; }

void GameContsants::SetConsent(const std::string& consentChoice) { SetS(kConsent, consentChoice); }
std::string GameContsants::GetConsent() { return GetS(kConsent); }
void GameContsants::SetAgreed(const std::string& consentChoice) { SetS(kAgreed, consentChoice); }
std::string GameContsants::GetAgreed() { return GetS(kAgreed); }
void GameContsants::SetAdvCount(int advCount) { SetI(kAdvCount, advCount); }
int GameContsants::GetAdvCount() { return GetI(kAdvCount); }
void GameContsants::SetRateCount(int rateCount) { SetI(kRateCount, rateCount); }
int GameContsants::GetRateCount() { return GetI(kRateCount); }
void GameContsants::SetRated(const std::string& rated) { SetS(kRated, rated); }
std::string GameContsants::GetRated() { return GetS(kRated); }
void GameContsants::SetBannerLoaded(const std::string& bannerAd) { SetS(kBanner, bannerAd); }
std::string GameContsants::GetBannerLoaded() { return GetS(kBanner); }
void GameContsants::SetInterstitialLoaded(const std::string& interAd) { SetS(kInterstitial, interAd); }
std::string GameContsants::GetInterstitialLoaded() { return GetS(kInterstitial); }
void GameContsants::SetMazeTut(int TutDone) { SetI(kMazeTut, TutDone); }
int GameContsants::GetMazeTut() { return GetI(kMazeTut); }
void GameContsants::SetVibration(int isVibrate) { SetI(kVibration, isVibrate); }
int GameContsants::GetVibration() { return GetI(kVibration); }
void GameContsants::SetMusic(int isMusic) { SetI(kMusic, isMusic); }
int GameContsants::GetMusic() { return GetI(kMusic); }
void GameContsants::SetMute(int isMute) { SetI(kMute, isMute); }
int GameContsants::GetMute() { return GetI(kMute); }

// A missing integer already reads as 0, so the string defaults matter most: without "NotRated",
// GetRated() would give "" and the rate-us popup would not come up.
void GameContsants::WriteStartupDefaults() {
  if (!Has(kConsent)) SetConsent("personalized");
  if (!Has(kAgreed)) SetAgreed("notAgreed");
  if (!Has(kAdvCount)) SetAdvCount(0);
  if (!Has(kRateCount)) SetRateCount(0);
  if (!Has(kRated)) SetRated("NotRated");
  if (!Has(kBanner)) SetBannerLoaded("false");
  if (!Has(kInterstitial)) SetInterstitialLoaded("false");
  if (!Has(kMazeTut)) SetMazeTut(0);
  if (!Has(kVibration)) SetVibration(0);
}
