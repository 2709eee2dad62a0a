/*
 * Connects the shell's ad calls in Awake, then sets up, requests and shows ads in Start.
 */
#include "services/AdManager.h"

#include "engine/assets/Registry.h"
#include "services/AdMobAdHandler.h"
#include "shell/AppSettings.h"
#include "shell/GameContsants.h"
#include "shell/ShellServices.h"

ENGINE_REGISTER_COMPONENT(AdManager);

void AdManager::ConnectShell() {
  ShellAds::showBanner = &AdMobAdHandler::ShowBannerAd;
  ShellAds::showInterstitial = &AdMobAdHandler::ShowInterstitialAd;
}

void AdManager::Awake() { ConnectShell(); }

void AdManager::Start() {
  const AppSettings& settings = AppSettings::Current();
  // The ids come first: a request made while its id is unset returns without creating an ad.
  AdMobAdHandler::SetAndroidAdIds(settings.bannerAdUnit, settings.interstitialAdUnit);
  AdMobAdHandler::LoadAds();
  if (GameContsants::GetBannerLoaded() == "true") AdMobAdHandler::ShowBannerAd();
}
