/*
 * Builds the simulated ad client and the local analytics client, publishes both as the current
 * ones and drives the ads from the frame loop. PointerEvents() may close an interstitial, and
 * LateFrame() pumps the ad client with the unscaled clock.
 */
#include "engine/services/ServicesSystem.h"

#include "engine/core/Log.h"

namespace engine::services {

namespace {
std::unique_ptr<EngineSystem> MakeServices(World& world, const AppConfig& config) {
  return std::make_unique<ServicesSystem>(world, config);
}
const SystemRegistrar kRegistrar{"services", ServicesSystem::kOrder, &MakeServices};
}  // namespace

ServicesSystem::ServicesSystem(World& world, const AppConfig& config) : world_(world) {
  DesktopAdClient::Options options;
  if (!ParseSimulatedAds(config.adsMode, options.mode))
    LogWarning("Ads mode '", config.adsMode, "' is not ok, fail or never; using ok");
  surface_ = std::make_unique<UiAdSurface>(world);
  ads_ = std::make_unique<DesktopAdClient>(options, surface_.get());
  // Without a data folder the path stays empty, so the analytics client only counts events.
  const std::string path = config.dataDir.empty() ? std::string() : config.dataDir + "/" + kAnalyticsFile;
  analytics_ = std::make_unique<JsonLinesAnalyticsClient>(path);
  AdClient::SetCurrent(ads_.get());
  AnalyticsClient::SetCurrent(analytics_.get());
  LogInfo("Ads are simulated (", config.adsMode, ")");
}

ServicesSystem::~ServicesSystem() {
  // Clear the slot only while it still holds this system's client, so one installed later by other
  // code stays.
  if (AdClient::Current() == ads_.get()) AdClient::SetCurrent(nullptr);
  if (AnalyticsClient::Current() == analytics_.get()) AnalyticsClient::SetCurrent(nullptr);
}

void ServicesSystem::LateFrame() { ads_->Pump(world_.time().unscaledTime); }

void ServicesSystem::PointerEvents() {
  Input& input = world_.input();
  if (!input.backKeyDown() || !ads_->interstitialShowing()) return;
  // With no interstitial showing, the key is left unconsumed for the app.
  input.ConsumeKeyDown(Key::Back);
  ads_->CloseShowingInterstitial();
}

}  // namespace engine::services
