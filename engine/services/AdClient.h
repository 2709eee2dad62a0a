// Advertising client: the narrow interface the ad controller talks to, so a phone build
// can put the real client library behind it and the desktop build a simulation.
//
//   AdClient* client = AdClient::Current();            // the client of this run
//   auto banner = client->CreateBanner(unit, AdSize::AnchoredAdaptive(w, h, dpi), AdPosition::Bottom);
//   banner->SetEvents({.onFailedToLoad = ..., .onOpening = ...});
//   AdRequest request;
//   request.AddExtra("npa", "1");                      // non-personalised ads
//   banner->LoadAd(request);
//   banner->Show();
//
// Events are always delivered on the main thread, from Pump(), which the services system
// calls once a frame; a client whose library calls back on other threads queues them.
// An ad object released by its owner delivers no more events.
//
// Banner lifecycle:
//   created --LoadAd--> loading --+--> loaded   (visible while Show() is in force)
//                                 +--> failed   (never visible; LoadAd again restarts)
// Interstitial lifecycle (one show per load):
//   created --LoadAd--> loading --+--> loaded --Show--> showing --closed by the user--> closed
//                                 +--> failed
//   IsLoaded() is true only in "loaded"; Show() in any other state does nothing.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::services {

enum class AdPosition { Bottom, Top };

// A banner's size in screen pixels.
struct AdSize {
  int width = 0;
  int height = 0;
  // The anchored adaptive banner for the current orientation at the full screen width:
  // about 15 % of the width in density-independent units, 50 to 90 units tall in
  // portrait and 32 to 90 in landscape.
  static AdSize AnchoredAdaptive(int screenWidth, int screenHeight, float dpi);
};

// One ad request: string extras passed to the network ("npa" = "1" asks for
// non-personalised ads).
struct AdRequest {
  std::vector<std::pair<std::string, std::string>> extras;

  void AddExtra(std::string key, std::string value);
  const std::string* Extra(std::string_view key) const;  // nullptr when absent
  std::string Describe() const;                          // "{npa=1}", "{}"
};

struct BannerEvents {
  std::function<void()> onLoaded;
  std::function<void(const std::string& error)> onFailedToLoad;
  std::function<void()> onOpening;  // the user tapped the banner
};

struct InterstitialEvents {
  std::function<void()> onLoaded;
  std::function<void(const std::string& error)> onFailedToLoad;
  std::function<void()> onOpening;  // the ad is now covering the app
  std::function<void()> onClosed;   // the user closed it
};

class BannerAd {
 public:
  virtual ~BannerAd() = default;
  virtual void SetEvents(BannerEvents events) = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual const std::string& unitId() const = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void SetEvents(InterstitialEvents events) = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual const std::string& unitId() const = 0;
};

class AdClient {
 public:
  virtual ~AdClient() = default;
  virtual std::shared_ptr<BannerAd> CreateBanner(std::string unitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(std::string unitId) = 0;
  // Main thread, once a frame: finishes what is due and delivers queued events.
  // `unscaledNow` is the frame loop's unscaled clock in seconds.
  virtual void Pump(double unscaledNow) = 0;

  // The client of this run (set by the services system; tests install their own).
  static AdClient* Current();
  static void SetCurrent(AdClient* client);
};

}  // namespace engine::services
