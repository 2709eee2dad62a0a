// AdManager: the scene component that starts the ads. Each time it starts it sets the
// build's unit ids (app settings "bannerAdUnit" and "interstitialAdUnit"), requests both
// formats (requests whose flags are set are skipped) and shows the banner when
// "BannerAdReady" reads "true". It also connects the shell's ad calls (ShellAds) to
// AdMobAdHandler.
#pragma once
#include "engine/core/Object.h"

class AdManager : public engine::Component {
  ENGINE_COMPONENT(AdManager)

 public:
  void Awake() override;
  void Start() override;

  // Points the shell's banner and interstitial calls at AdMobAdHandler.
  static void ConnectShell();
};
