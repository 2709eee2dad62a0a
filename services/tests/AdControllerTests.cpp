// The ad controller: consent in every request, the test units, unit ids that are
// missing or malformed, the readiness settings, the cool-down and the hand-back to the
// app controller.
#include <string>

#include "services/AdManager.h"
#include "services/tests/ServicesTestSupport.h"
#include "shell/ShellServices.h"

using engine::services::SimulatedAds;

namespace {

constexpr const char* kTestBanner = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* kTestInterstitial = "ca-app-pub-3940256099942544/1033173712";

using AdController = AdsFixture;

// The consent match is exact: a capital letter or one trailing space already makes the request
// non-personalized, and so does an empty value.
TEST_F(AdController, EveryRequestCarriesNpaUnlessConsentIsExactlyPersonalized) {
  struct Case {
    const char* consent;
    bool npa;
  } cases[] = {
      {"personalized", false}, {"nonPersonalized", true}, {"", true},
      {"Personalized", true},  {"personalized ", true},   {"yes please", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("consent '") + c.consent + "'");
    AdMobAdHandler::ResetForTests();
    // The reset also drops the injected clock, so it is set again for each case.
    AdMobAdHandler::SetClock([this] { return now; });
    GameContsants::SetConsent(c.consent);
    // Without this, a request line logged by an earlier case could satisfy the checks below.
    engine::LogClearRecent();
    AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
    AdMobAdHandler::LoadAds();
    const std::string extras = c.npa ? " extras {npa=1}" : " extras {}";
    EXPECT_TRUE(Logged(std::string("Ad request: banner ") + kTestBanner + extras)) << engine::LogRecent();
    EXPECT_TRUE(Logged(std::string("Ad request: interstitial ") + kTestInterstitial + extras));
    const auto request = AdMobAdHandler::BuildRequest();
    // Has to be an ASSERT: the next check dereferences the pointer and would crash if "npa" were
    // absent.
    ASSERT_EQ(request.Extra("npa") != nullptr, c.npa);
    if (c.npa) {
      EXPECT_EQ(*request.Extra("npa"), "1");
      EXPECT_EQ(request.extras.size(), 1u);
    } else {
      EXPECT_TRUE(request.extras.empty());
    }
  }
}

// The stored id and the requested unit are checked apart, because "TestAd" is stored as it is and
// replaced by the test unit when the request is made. The malformed rows cover wrong case, no
// digits after the slash, no digits before it, and text after valid digits.
TEST_F(AdController, UnitIdsTestAdProductionMissingAndMalformed) {
  struct Case {
    const char* given;
    const char* stored;
    const char* requestedBanner;  // nullptr: no request
    const char* requestedInterstitial;
  } cases[] = {
      {"TestAd", "TestAd", kTestBanner, kTestInterstitial},
      {"ca-app-pub-1234567890/987654", "ca-app-pub-1234567890/987654", "ca-app-pub-1234567890/987654",
       "ca-app-pub-1234567890/987654"},
      {"", "unexpected_platform", nullptr, nullptr},
      {"testad", "unexpected_platform", nullptr, nullptr},
      {"ca-app-pub-12/", "unexpected_platform", nullptr, nullptr},
      {"ca-app-pub-12/34; rm -rf", "unexpected_platform", nullptr, nullptr},
      {"ca-app-pub-/34", "unexpected_platform", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("unit id '") + c.given + "'");
    AdMobAdHandler::ResetForTests();
    // A valid row leaves both settings at "true", which must not carry over into the rows that
    // expect "false".
    GameContsants::SetBannerLoaded("false");
    GameContsants::SetInterstitialLoaded("false");
    // The client counts requests over all rows, so each row compares with its own starting count.
    const size_t before = client->requestCount();
    AdMobAdHandler::SetAndroidAdIds(c.given, c.given);
    EXPECT_EQ(AdMobAdHandler::adUnitId_android_banner, c.stored);
    EXPECT_EQ(AdMobAdHandler::adUnitId_android_interstitial, c.stored);
    AdMobAdHandler::LoadAds();
    if (c.requestedBanner) {
      EXPECT_EQ(client->requestCount(), before + 2);
      // Stops here if no banner was made, since the next line dereferences it.
      ASSERT_TRUE(AdMobAdHandler::bannerView);
      EXPECT_EQ(AdMobAdHandler::bannerView->unitId(), c.requestedBanner);
      EXPECT_EQ(AdMobAdHandler::interstitial->unitId(), c.requestedInterstitial);
      // No events have been delivered yet, so "true" here means requested, not loaded.
      EXPECT_EQ(GameContsants::GetBannerLoaded(), "true");
      EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "true");
    } else {
      EXPECT_EQ(client->requestCount(), before);
      EXPECT_FALSE(AdMobAdHandler::bannerView);
      EXPECT_FALSE(AdMobAdHandler::interstitial);
      EXPECT_FALSE(AdMobAdHandler::bannerAdLoaded);
      EXPECT_EQ(GameContsants::GetBannerLoaded(), "false");
      EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "false");
    }
  }
}

TEST_F(AdController, RequestsMarkReadyAtOnceAndARepeatedRequestMakesNoSecondAd) {
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  AdMobAdHandler::RequestBannerAd();
  EXPECT_EQ(GameContsants::GetBannerLoaded(), "true");  // before the load has finished
  // Holding the first banner keeps its memory in use, so a replacement could not get the same
  // address and pass the comparison below.
  auto first = AdMobAdHandler::bannerView;
  AdMobAdHandler::RequestBannerAd();
  AdMobAdHandler::RequestInterstitialAd();
  AdMobAdHandler::RequestInterstitialAd();
  EXPECT_EQ(AdMobAdHandler::bannerView, first);
  // Four calls make two requests, one for each format. The repeats come while the first loads are
  // still pending, so the flag set by the request holds them back, not a finished load.
  EXPECT_EQ(client->requestCount(), 2u);
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "true");
}

TEST_F(AdController, FailedLoadsClearTheFlagsAndWaitForTheNextSetUp) {
  MakeClient(SimulatedAds::Fail);
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  AdMobAdHandler::LoadAds();
  // Asks for the banner while its load is pending; the failure arrives in Settle, and the banner
  // must not appear afterwards.
  AdMobAdHandler::ShowBannerAd();
  Settle();
  EXPECT_EQ(GameContsants::GetBannerLoaded(), "false");
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "false");
  EXPECT_FALSE(AdMobAdHandler::bannerAdLoaded);
  EXPECT_FALSE(AdMobAdHandler::interstitialAdLoaded);
  EXPECT_TRUE(Logged("***HandleOnInterstitialAdFailedToLoad**"));
  EXPECT_EQ(surface.bannerShows, 0);
  // Gives a possible automatic retry time to show up in the count.
  Settle();
  EXPECT_EQ(client->requestCount(), 2u);  // no retry by itself

  // The set-up running again (the selection screen's AdManager starting) requests anew.
  world.CreateObject("Ads")->AddComponent<AdManager>();
  world.Frame(1.0f / 60);
  // Two failed requests plus two new ones.
  EXPECT_EQ(client->requestCount(), 4u);
  // This client fails too, but the failure has not been delivered yet, so the setting still shows
  // the new request.
  EXPECT_EQ(GameContsants::GetBannerLoaded(), "true");
}

TEST_F(AdController, SetUpShowsTheBannerWhenReadyAndConnectsTheShell) {
  // Emptied first, so that the checks below prove the AdManager set them.
  ShellAds::showBanner = nullptr;
  ShellAds::showInterstitial = nullptr;
  world.CreateObject("Ads")->AddComponent<AdManager>();
  world.Frame(1.0f / 60);
  ASSERT_TRUE(ShellAds::showBanner);
  ASSERT_TRUE(ShellAds::showInterstitial);
  EXPECT_EQ(AdMobAdHandler::adUnitId_android_banner, "TestAd");  // the shipped app settings
  // The set-up has already asked for the banner, but nothing appears until the load completes.
  EXPECT_FALSE(surface.bannerUp);
  Settle();
  EXPECT_TRUE(surface.bannerUp);  // shown once loaded
  // The scene-loaded hook's call reaches the same banner.
  surface.bannerUp = false;
  // The banner is hidden and the surface's flag cleared, so that only a new show can set the flag
  // again.
  AdMobAdHandler::bannerView->Hide();
  ShellAds::showBanner();
  EXPECT_TRUE(surface.bannerUp);
  // Still the first banner and interstitial: showing the banner again needs no new request.
  EXPECT_EQ(client->requestCount(), 2u);
}

TEST_F(AdController, ShowBannerBeforeAnyRequestDoesNothing) {
  AdMobAdHandler::ShowBannerAd();
  Settle();
  EXPECT_EQ(surface.bannerShows, 0);
}

// The first attempt starts the clock and is let through. Attempts at 20 and 29 seconds are
// refused. From 31 seconds on each one passes, even one second after the previous ad, because the
// time is measured from the first check and not from the last show.
TEST_F(AdController, CoolDownCountsFromTheFirstCheckOfTheRun) {
  struct Step {
    int64_t at;  // seconds after the first attempt
    bool shown;
  } steps[] = {{0, true}, {20, false}, {29, false}, {31, true}, {32, true}, {33, true}, {500, true}};
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  AdMobAdHandler::LoadAds();
  Settle();
  const int64_t start = now;
  int shows = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    now = start + s.at;
    // Each step is judged alone: the AdClosed count is expected to be 0 or 1 within the step, not
    // a running total.
    engine::LogClearRecent();
    AdMobAdHandler::ShowInterstitialAd();
    if (s.shown) {
      ++shows;
      EXPECT_TRUE(Logged("Interstitial AD Loaded!"));
      EXPECT_TRUE(surface.interstitialUp);
      // While the ad is up the app controller has not heard back; it does so after the close.
      EXPECT_EQ(AdClosedCalls(), 0);
      surface.close();
      Settle();  // closed -> AdClosed, a new request loads
      EXPECT_EQ(AdClosedCalls(), 1);
      // A second round lets the replacement ad finish loading, so the next permitted step has
      // something to show.
      Settle();
    } else {
      EXPECT_TRUE(Logged("Can't show ad!"));
      EXPECT_EQ(AdClosedCalls(), 1);  // reported closed at once
      EXPECT_FALSE(surface.interstitialUp);
    }
    // Over the seven steps the total goes 1, 1, 1, 2, 3, 4, 5.
    EXPECT_EQ(surface.interstitialShows, shows);
  }
  EXPECT_EQ(AdMobAdHandler::lastAdShownTime, start);  // never moved by a show or close
}

TEST_F(AdController, AfterACloseReadyIsTrueAgainButTheNextAdMayNotHaveLoaded) {
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  AdMobAdHandler::LoadAds();
  Settle();
  // A non-zero start value, so that the 0 expected below can come only from AdClosed.
  GameContsants::SetAdvCount(3);
  AdMobAdHandler::ShowInterstitialAd();
  ASSERT_TRUE(surface.interstitialUp);
  engine::LogClearRecent();
  surface.close();
  // One pump instead of Settle: it delivers the close, which requests the next ad, but stops
  // before that ad has loaded. Settle would finish the load and hide the state this test is about.
  client->Pump(clientTime);  // the closed event, delivered on the main thread
  EXPECT_TRUE(Logged("Handle On Interstitial Ad Closed event received"));
  EXPECT_EQ(AdClosedCalls(), 1);
  EXPECT_EQ(GameContsants::GetAdvCount(), 0);  // AdClosed wrapped the counters
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "true");
  EXPECT_TRUE(AdMobAdHandler::interstitialAdLoaded);
  EXPECT_FALSE(AdMobAdHandler::interstitial->IsLoaded());

  now += 40;  // past the cool-down, but the new ad is still loading
  engine::LogClearRecent();
  AdMobAdHandler::ShowInterstitialAd();
  EXPECT_TRUE(Logged("Interstitial AD Not Loaded!"));
  // The app controller is told even though nothing was shown, so the shell is not left waiting for
  // a close that cannot come.
  EXPECT_EQ(AdClosedCalls(), 1);
  EXPECT_EQ(surface.interstitialShows, 1);
  EXPECT_FALSE(surface.interstitialUp);
}

TEST_F(AdController, OpeningEventsAreLogged) {
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  AdMobAdHandler::LoadAds();
  // Called before the load is done; the banner comes up during Settle, which the tap below depends
  // on.
  AdMobAdHandler::ShowBannerAd();
  Settle();
  AdMobAdHandler::ShowInterstitialAd();
  EXPECT_FALSE(Logged("HandleOnInterstitialAdOpened event received"));  // arrives on the next pump
  Settle();
  EXPECT_TRUE(Logged("HandleOnInterstitialAdOpened event received"));
  // The banner's opened event comes from a tap, not from being shown, and the tap needs a visible
  // banner.
  EXPECT_TRUE(client->TapVisibleBanner());
  Settle();
  EXPECT_TRUE(Logged("HandleOnBannerAdOpened event received"));
}

TEST_F(AdController, EventsOfAReplacedAdOrAfterTheSceneHasGoneAreSafe) {
  // An interstitial that never loads, then a failure of an ad that has been replaced.
  MakeClient(SimulatedAds::Fail);
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  engine::GameObject* ads = world.CreateObject("Ads");
  ads->AddComponent<AdManager>();
  world.Frame(1.0f / 60);
  auto stale = AdMobAdHandler::interstitial;  // still held: its failure will arrive
  // With the flag still set, the next request would do nothing and no ad would be replaced.
  AdMobAdHandler::interstitialAdLoaded = false;
  AdMobAdHandler::RequestInterstitialAd();  // replaced (its own load is under way too)
  ASSERT_NE(stale, AdMobAdHandler::interstitial);
  // The scene with the ad manager and the app controller are gone when the events come.
  world.DestroyAll();
  Settle();
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "false");                              // the current one failed
  // Two interstitials fail, the stale one and its replacement, but only the replacement's failure
  // reaches the handler.
  EXPECT_EQ(Count(engine::LogRecent(256), "***HandleOnInterstitialAdFailedToLoad**"), 1);  // not twice

  // A close arriving with no app controller left is only logged.
  MakeClient(SimulatedAds::Ok);
  AdMobAdHandler::ResetForTests();
  // Needed again after the reset, which returns the clock to its default.
  AdMobAdHandler::SetClock([this] { return now; });
  AdMobAdHandler::SetAndroidAdIds("TestAd", "TestAd");
  AdMobAdHandler::LoadAds();
  Settle();
  AdMobAdHandler::ShowInterstitialAd();
  surface.close();
  Settle();
  EXPECT_TRUE(Logged("no app controller to tell"));
  // The next ad is requested on every close, whether or not there is anyone to tell.
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "true");  // requested again
}

}  // namespace
