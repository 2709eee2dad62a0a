// DesktopAdClient: the simulated advertising client of the desktop build.
//
// Every request is logged with its unit id and extras ("Ad request: interstitial
// ca-app-pub-.../1033173712 extras {npa=1}"). What a load does is set by --ads:
//   ok     loads finish after `loadDelay` seconds of the unscaled clock
//   fail   loads fail after the same delay ("No fill")
//   never  loads never finish
// A loaded banner that is shown appears through the AdSurface (the UI objects
// "AdBanner", "AdInterstitial" and its close button "AdClose", see UiAdSurface); tapping
// the close button closes the interstitial. Events are queued and delivered from Pump(),
// on the main thread, in the order they happened; an ad released by its owner delivers
// nothing more.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/AdClient.h"

namespace engine::services {

enum class SimulatedAds { Ok, Fail, Never };
// "ok", "fail", "never"; false for anything else.
bool ParseSimulatedAds(std::string_view text, SimulatedAds& out);

// What the simulation draws. The UI implementation is UiAdSurface; tests may record.
class AdSurface {
 public:
  virtual ~AdSurface() = default;
  virtual void ShowBanner(const AdSize& size, AdPosition position, std::string_view unitId,
                          std::function<void()> onTapped) = 0;
  virtual void HideBanner() = 0;
  virtual void ShowInterstitial(std::string_view unitId, std::function<void()> onCloseTapped) = 0;
  virtual void HideInterstitial() = 0;
};

class DesktopAdClient final : public AdClient {
 public:
  struct Options {
    SimulatedAds mode = SimulatedAds::Ok;
    double loadDelay = 0.5;  // seconds of the unscaled clock
  };
  // The surface is not owned and may be null (nothing is drawn).
  DesktopAdClient(Options options, AdSurface* surface);
  ~DesktopAdClient() override;
  DesktopAdClient(const DesktopAdClient&) = delete;
  DesktopAdClient& operator=(const DesktopAdClient&) = delete;

  std::shared_ptr<BannerAd> CreateBanner(std::string unitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string unitId) override;
  void Pump(double unscaledNow) override;

  // As a tap on the close button of the interstitial that is showing; false if none is.
  bool CloseShowingInterstitial();
  // As a tap on the visible banner; false if none is visible.
  bool TapVisibleBanner();
  bool interstitialShowing() const;
  bool bannerVisible() const;
  size_t requestCount() const;
  const Options& options() const;

  struct Core;  // shared with the ad objects, which outlive the client harmlessly

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace engine::services
