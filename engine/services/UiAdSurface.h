// UiAdSurface: draws the simulated ads with engine/ui, on a canvas of their own that
// survives scene changes and sits above every other canvas:
//
//   AdLayer                      Canvas, constant pixel size (units are screen pixels)
//     AdBanner                   bottom-anchored, full width, the banner's height; a tap opens it
//       AdBannerLabel
//     AdInterstitial             full screen; takes every tap while it shows
//       AdInterstitialLabel
//       AdClose                  the close button (top right); a tap closes the ad
//
// The objects are made on first use and again if something destroyed them; hidden
// ones are inactive (the automation dump lists them with "active": false).
#pragma once
#include <functional>
#include <string>

#include "engine/core/Handle.h"
#include "engine/services/DesktopAdClient.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace engine::services {

class UiAdSurface final : public AdSurface {
 public:
  explicit UiAdSurface(World& world) : world_(world) {}

  void ShowBanner(const AdSize& size, AdPosition position, std::string_view unitId,
                  std::function<void()> onTapped) override;
  void HideBanner() override;
  void ShowInterstitial(std::string_view unitId, std::function<void()> onCloseTapped) override;
  void HideInterstitial() override;

  static constexpr int kSortingOrder = 30000;  // above the shell's overlay and popups

 private:
  GameObject* Layer();
  GameObject* Banner();
  GameObject* Interstitial();

  World& world_;
  Ref<GameObject> layer_;
  Ref<GameObject> banner_;
  Ref<GameObject> interstitial_;
  std::function<void()> onBannerTapped_;
  std::function<void()> onCloseTapped_;
};

}  // namespace engine::services
