/*
 * Holds one banner and one interstitial as static state and carries them from request to display.
 * SetAndroidAdIds has to run before LoadAds, because a request without a usable id returns at
 * once. The two loaded flags are set when a request is sent, not when an ad arrives, and a failure
 * event clears them so that a later LoadAds can try again. After an interstitial closes,
 * GameManager is told and the next one is requested.
 */
#include "services/AdMobAdHandler.h"

#include <cctype>
#include <cmath>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

using engine::services::AdClient;
using engine::services::AdPosition;
using engine::services::AdRequest;
using engine::services::AdSize;
using engine::services::BannerAd;
using engine::services::InterstitialAd;

std::shared_ptr<BannerAd> AdMobAdHandler::bannerView;
std::shared_ptr<InterstitialAd> AdMobAdHandler::interstitial;
// kUnexpectedPlatform marks a format without a usable id, and the request methods return early on
// it.
std::string AdMobAdHandler::adUnitId_android_banner = AdMobAdHandler::kUnexpectedPlatform;
std::string AdMobAdHandler::adUnitId_android_interstitial = AdMobAdHandler::kUnexpectedPlatform;
int64_t AdMobAdHandler::lastAdShownTime = 0;
int64_t AdMobAdHandler::DELAY = 30;
bool AdMobAdHandler::bannerAdLoaded = false;
bool AdMobAdHandler::interstitialAdLoaded = false;

namespace {

// Replaces the default clock while it is set; an empty function brings the default back.
std::function<int64_t()> gClock;
// The default clock: the local date and time read once, then advanced by the frame
// loop's unscaled clock (scripted runs stay reproducible).
bool gBaseTaken = false;
int64_t gBaseSeconds = 0;
double gBaseUnscaled = 0.0;

double UnscaledNow() {
  engine::World* w = engine::World::Current();
  return w ? w->time().unscaledTime : 0.0;
}

void NotifyAdClosed() {
  if (GameManager* gm = GameManager::instance.get())
    gm->AdClosed();
  else
    engine::LogWarning("Interstitial finished but there is no app controller to tell");
}

// The result is a view into the id or the test unit, so callers copy it into a string before use.
std::string_view ResolveUnit(const std::string& id, const char* testUnit) {
  return id == AdMobAdHandler::kTestAd ? std::string_view(testUnit) : std::string_view(id);
}

// Empty text is rejected, so an id with nothing on one side of its slash fails. The cast matters
// because isdigit is undefined for negative char values.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// Accepts the test marker, or the prefix followed by digits, a slash and digits.
// "ca-app-pub-12/34" passes; "ca-app-pub-12/" fails on the empty part and "ca-app-pub-1/2/3" on
// the second slash, which lands among the digits.
bool AdMobAdHandler::IsWellFormedUnitId(std::string_view id) {
  if (id == kTestAd) return true;
  constexpr std::string_view prefix = "ca-app-pub-";
  if (id.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = id.substr(prefix.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  return AllDigits(rest.substr(0, slash)) && AllDigits(rest.substr(slash + 1));
}

void AdMobAdHandler::SetAndroidAdIds(std::string_view adUnitId_banner, std::string_view adUnitId_interstitial) {
  // Each id is judged separately, so a bad one disables only its own format.
  auto store = [](std::string_view id, const char* which, std::string& field) {
    if (id.empty()) {
      engine::LogWarning("No ", which, " ad unit id; ", which, " ads are not requested");
      field = kUnexpectedPlatform;
    } else if (!IsWellFormedUnitId(id)) {
      engine::LogWarning("Malformed ", which, " ad unit id '", id, "'; ", which, " ads are not requested");
      field = kUnexpectedPlatform;
    } else {
      field = std::string(id);
    }
  };
  store(adUnitId_banner, "banner", adUnitId_android_banner);
  store(adUnitId_interstitial, "interstitial", adUnitId_android_interstitial);
}

void AdMobAdHandler::LoadAds() {
  RequestBannerAd();
  RequestInterstitialAd();
}

AdRequest AdMobAdHandler::BuildRequest() {
  AdRequest request;
  // Any consent value other than exactly "personalized", an empty one included, asks for
  // non-personalised ads.
  if (GameContsants::GetConsent() != "personalized") request.AddExtra("npa", "1");
  return request;
}

void AdMobAdHandler::RequestBannerAd() {
  if (bannerAdLoaded || adUnitId_android_banner == kUnexpectedPlatform) return;
  AdClient* client = AdClient::Current();
  if (!client) {
    engine::LogWarning("No advertising client; the banner is not requested");
    return;
  }
  // These values stand in for the screen when no world exists.
  int width = 1080, height = 1920;
  float dpi = 420.0f;
  if (engine::World* w = engine::World::Current()) {
    width = w->screen().width;
    height = w->screen().height;
    dpi = w->screen().dpi;
  }
  const std::string unit(ResolveUnit(adUnitId_android_banner, kTestBannerUnit));
  bannerView = client->CreateBanner(unit, AdSize::AnchoredAdaptive(width, height, dpi), AdPosition::Bottom);
  std::weak_ptr<BannerAd> self = bannerView;
  // Drops events from an ad that has been replaced. The weak pointer keeps the ad's own callbacks
  // from holding it alive, and the expired check is needed because after a reset both sides would
  // be null and compare equal.
  auto current = [self] { return !self.expired() && self.lock() == bannerView; };
  bannerView->SetEvents({
      .onLoaded = nullptr,
      .onFailedToLoad =
          [current](const std::string& e) {
            if (current()) HandleOnBannerAdFailedToLoad(e);
          },
      .onOpening =
          [current] {
            if (current()) HandleOnBannerAdOpened();
          },
  });
  bannerView->LoadAd(BuildRequest());
  bannerAdLoaded = true;
  GameContsants::SetBannerLoaded("true");
}

void AdMobAdHandler::RequestInterstitialAd() {
  if (interstitialAdLoaded || adUnitId_android_interstitial == kUnexpectedPlatform) return;
  AdClient* client = AdClient::Current();
  if (!client) {
    engine::LogWarning("No advertising client; the interstitial is not requested");
    return;
  }
  const std::string unit(ResolveUnit(adUnitId_android_interstitial, kTestInterstitialUnit));
  interstitial = client->CreateInterstitial(unit);
  std::weak_ptr<InterstitialAd> self = interstitial;
  auto current = [self] { return !self.expired() && self.lock() == interstitial; };
  interstitial->SetEvents({
      .onLoaded = nullptr,
      .onFailedToLoad =
          [current](const std::string& e) {
            if (current()) HandleOnInterstitialAdFailedToLoad(e);
          },
      .onOpening =
          [current] {
            if (current()) HandleOnInterstitialAdOpened();
          },
      .onClosed =
          [current] {
            if (current()) HandleOnInterstitialAdClosed();
          },
  });
  interstitial->LoadAd(BuildRequest());
  interstitialAdLoaded = true;
  GameContsants::SetInterstitialLoaded("true");
}

void AdMobAdHandler::ShowBannerAd() {
  if (bannerView) bannerView->Show();
}

// Each path that shows nothing reports the ad as closed at once, so a caller waiting for AdClosed
// still gets it. When an ad is shown, that report comes from the closed event.
void AdMobAdHandler::ShowInterstitialAd() {
  if (!CanShowAd()) {
    engine::LogInfo("Can't show ad!");
    NotifyAdClosed();
  } else if (interstitial && interstitial->IsLoaded()) {
    engine::LogInfo("Interstitial AD Loaded!");
    interstitial->Show();
  } else {
    engine::LogInfo("Interstitial AD Not Loaded!");
    NotifyAdClosed();
  }
}

bool AdMobAdHandler::CanShowAd() {
  const int64_t now = NowSeconds();
  if (lastAdShownTime == 0) {
    lastAdShownTime = now;
    return true;
  }
  return now - lastAdShownTime >= DELAY;
}

// Only clears the flags; nothing is requested again until the next call to RequestBannerAd.
void AdMobAdHandler::HandleOnBannerAdFailedToLoad(const std::string& error) {
  engine::LogDebug("Banner failed to load: ", error);
  bannerAdLoaded = false;
  GameContsants::SetBannerLoaded("false");
}

void AdMobAdHandler::HandleOnBannerAdOpened() { engine::LogInfo("HandleOnBannerAdOpened event received"); }

void AdMobAdHandler::HandleOnInterstitialAdFailedToLoad(const std::string& error) {
  interstitialAdLoaded = false;
  GameContsants::SetInterstitialLoaded("false");
  engine::LogInfo("***HandleOnInterstitialAdFailedToLoad**");
  engine::LogDebug("Interstitial failed to load: ", error);
}

void AdMobAdHandler::HandleOnInterstitialAdOpened() { engine::LogInfo("HandleOnInterstitialAdOpened event received"); }

void AdMobAdHandler::HandleOnInterstitialAdClosed() {
  engine::LogInfo("Handle On Interstitial Ad Closed event received");
  // Has to be cleared before the request below, which would otherwise return early and leave no
  // next interstitial.
  interstitialAdLoaded = false;
  NotifyAdClosed();
  RequestInterstitialAd();
}

int64_t AdMobAdHandler::LocalSecondsSinceYearOne() {
  constexpr int64_t kYearOneToUnixEpoch = 62135596800;  // seconds from 0001-01-01 to 1970-01-01
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // Adding the zone's offset turns UTC into local time: two hours east of UTC adds 7200 seconds.
  return kYearOneToUnixEpoch + static_cast<int64_t>(t) + static_cast<int64_t>(local.tm_gmtoff);
}

void AdMobAdHandler::SetClock(std::function<int64_t()> nowSeconds) { gClock = std::move(nowSeconds); }

int64_t AdMobAdHandler::NowSeconds() {
  if (gClock) return gClock();
  const double unscaled = UnscaledNow();
  if (!gBaseTaken || unscaled < gBaseUnscaled) {  // a new world restarts its clock
    gBaseTaken = true;
    gBaseSeconds = LocalSecondsSinceYearOne();
    gBaseUnscaled = unscaled;
  }
  // Whole seconds since the base was taken: base 1000 at unscaled 5.0 reads 1007 at 12.9. Later
  // changes to the device's clock have no effect until the base is taken again.
  return gBaseSeconds + static_cast<int64_t>(std::floor(unscaled - gBaseUnscaled));
}

// The base values need no reset, since clearing gBaseTaken makes NowSeconds read both again. The
// loaded values stored through GameContsants are left as they are.
void AdMobAdHandler::ResetForTests() {
  bannerView.reset();
  interstitial.reset();
  adUnitId_android_banner = kUnexpectedPlatform;
  adUnitId_android_interstitial = kUnexpectedPlatform;
  lastAdShownTime = 0;
  DELAY = 30;
  bannerAdLoaded = false;
  interstitialAdLoaded = false;
  gClock = nullptr;
  gBaseTaken = false;
}
