// AdMobAdHandler: requests and shows the banner and the interstitial through the
// advertising client (engine/services/AdClient.h), keeps the interstitial cool-down and
// records in the settings whether each format has been requested and has not failed
// ("BannerAdReady", "InterstitialReady"). All state is static: one per process.
//
//   AdMobAdHandler::SetAndroidAdIds(bannerUnit, interstitialUnit);  // "TestAd": test units
//   AdMobAdHandler::LoadAds();             // banner, then interstitial
//   AdMobAdHandler::ShowBannerAd();        // nothing until a banner has been requested
//   AdMobAdHandler::ShowInterstitialAd();  // the app controller hears back through AdClosed
//
// Requests carry no extras when "AdvetisementStatus" is exactly "personalized" and the
// extra "npa" = "1" for any other value. The cool-down clock counts whole seconds of the
// device's local date and time since 1 January of year 1; on the desktop it advances
// with the frame loop's unscaled clock, and tests inject their own (SetClock).
// Client events run on the main thread; events of an ad that has since been replaced
// are ignored.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/services/AdClient.h"

class AdMobAdHandler {
 public:
  AdMobAdHandler() = delete;

  static std::shared_ptr<engine::services::BannerAd> bannerView;
  static std::shared_ptr<engine::services::InterstitialAd> interstitial;
  static std::string adUnitId_android_banner;
  static std::string adUnitId_android_interstitial;
  static int64_t lastAdShownTime;  // the first cool-down check of the run; 0: none yet
  static int64_t DELAY;            // the cool-down in seconds
  static bool bannerAdLoaded;
  static bool interstitialAdLoaded;

  static constexpr const char* kUnexpectedPlatform = "unexpected_platform";
  static constexpr const char* kTestAd = "TestAd";
  static constexpr const char* kTestBannerUnit = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";

  // An empty or malformed id (neither "TestAd" nor "ca-app-pub-<digits>/<digits>") is
  // stored as "unexpected_platform", which skips that format's requests.
  static void SetAndroidAdIds(std::string_view adUnitId_banner, std::string_view adUnitId_interstitial);
  static void LoadAds();
  static void RequestBannerAd();
  static void RequestInterstitialAd();
  static void ShowBannerAd();
  static void ShowInterstitialAd();
  static bool CanShowAd();

  // Client event handlers.
  static void HandleOnBannerAdFailedToLoad(const std::string& error);
  static void HandleOnBannerAdOpened();
  static void HandleOnInterstitialAdFailedToLoad(const std::string& error);
  static void HandleOnInterstitialAdOpened();
  static void HandleOnInterstitialAdClosed();

  // The request for the stored consent value.
  static engine::services::AdRequest BuildRequest();
  static bool IsWellFormedUnitId(std::string_view id);

  // The cool-down clock in whole seconds; an empty function restores the default.
  static void SetClock(std::function<int64_t()> nowSeconds);
  static int64_t NowSeconds();
  // The local date and time now, in whole seconds since 1 January of year 1.
  static int64_t LocalSecondsSinceYearOne();

  static void ResetForTests();  // back to the start-of-process state
};
