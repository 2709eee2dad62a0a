// Where the shell meets the ads and analytics layer (services/). The shell never
// includes services/; services/ fills these in:
//
//   - FlurryManager (the analytics router) derives from AnalyticsRouterBase, which holds
//     the fields the shell writes, and claims AnalyticsRouterBase::instance when it is
//     created. "The router exists" means that handle is not empty.
//   - The ad controller installs ShellAds::showBanner / showInterstitial. While they are
//     not installed, a banner request is a no-op and an interstitial that was asked for
//     is reported closed at once (the app controller's AdClosed), so navigation goes on.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"

class AnalyticsRouterBase : public engine::Component {
 public:
  static engine::Ref<AnalyticsRouterBase> instance;

  // The notification entry point: an event name and one text parameter.
  virtual void FireFlurryLog(const std::string& eventName, const std::string& btnClicked) = 0;

  std::string gameName;            // short name of the game opened last
  float timer = 0.0f;              // seconds of the current game visit
  bool isGameUILogFired = false;   // cleared by the overlay's taps
  bool isSettingLogFired = false;  // cleared when a setting changes
  int resetCount = 0;              // reset taps that reached a callback this visit
  int changeCount = 0;             // context-action taps that reached a callback
  int randomColorCount = 0;        // paint ball's random-colour toggles
  int settingsSound = 0;           // "MuteOn" as last taken in a game scene
  int UISound = 0;                 // "MuteOn" as last taken on the selection screen
};

struct ShellAds {
  static std::function<void()> showBanner;        // ShowBannerAd
  static std::function<void()> showInterstitial;  // ShowInterstitialAd
};

// The selection screen (selection/SelectionScreenPlacing derives from this), so the
// shell's handlers can hide and show its root canvas and start its opening.
class SelectionScreenLink : public engine::Component {
 public:
  static engine::Ref<SelectionScreenLink> live;
  virtual void startSelectionAnimation() = 0;
  engine::Ref<engine::GameObject> canvasParent;
};
