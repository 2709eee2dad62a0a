// engine/services: the advertising and analytics clients of the app.
//
// Purpose: the ad controller and the analytics router (services/) talk to
// AdClient::Current() and AnalyticsClient::Current(); this module supplies both and
// brings the advertising events onto the main thread.
// Configuration: the "services" engine system (order 700) reads --ads (AppConfig::adsMode)
// and the data folder; on the desktop the ads are simulated (DesktopAdClient drawn by
// UiAdSurface) and analytics events are appended to DATA_DIR/analytics.jsonl
// (JsonLinesAnalyticsClient). A phone build registers clients over the real libraries
// behind the same two interfaces.
// Dependencies: engine/core, engine/ui (the simulated ads' objects), nlohmann-json.
#pragma once
#include <memory>

#include "engine/core/Systems.h"
#include "engine/core/World.h"
#include "engine/services/AdClient.h"
#include "engine/services/AnalyticsClient.h"
#include "engine/services/DesktopAdClient.h"
#include "engine/services/JsonLinesAnalyticsClient.h"
#include "engine/services/UiAdSurface.h"

namespace engine::services {

class ServicesSystem final : public EngineSystem {
 public:
  // Installs its clients as the current ones; the destructor removes them.
  ServicesSystem(World& world, const AppConfig& config);
  ~ServicesSystem() override;

  int order() const override { return kOrder; }
  // Late in the frame, after the UI has taken this frame's taps: loads that are due
  // finish and the clients' events run.
  void LateFrame() override;
  // Before the frame updates: the back key closes a showing interstitial, as a phone's
  // back does, and never reaches the app underneath.
  void PointerEvents() override;

  DesktopAdClient& ads() { return *ads_; }
  JsonLinesAnalyticsClient& analytics() { return *analytics_; }

  static constexpr int kOrder = 700;
  static constexpr const char* kAnalyticsFile = "analytics.jsonl";

 private:
  World& world_;
  std::unique_ptr<UiAdSurface> surface_;
  std::unique_ptr<DesktopAdClient> ads_;
  std::unique_ptr<JsonLinesAnalyticsClient> analytics_;
};

}  // namespace engine::services
