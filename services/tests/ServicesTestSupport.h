// Shared fixture: a world with its own in-memory settings, the simulated ad client with
// a recording surface, the app controller (which hears AdClosed) and a cool-down clock
// the test moves by hand.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/DesktopAdClient.h"
#include "engine/storage/SettingsStore.h"
#include "services/AdMobAdHandler.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

struct CountingSurface final : engine::services::AdSurface {
  int bannerShows = 0;
  int interstitialShows = 0;
  bool bannerUp = false;
  bool interstitialUp = false;
  std::function<void()> close;
  void ShowBanner(const engine::services::AdSize&, engine::services::AdPosition, std::string_view,
                  std::function<void()>) override {
    ++bannerShows;
    bannerUp = true;
  }
  void HideBanner() override { bannerUp = false; }
  void ShowInterstitial(std::string_view, std::function<void()> onClose) override {
    ++interstitialShows;
    interstitialUp = true;
    close = std::move(onClose);
  }
  void HideInterstitial() override { interstitialUp = false; }
};

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    store.OpenInMemory();
    GameContsants::UseStore(&store);
    engine::World::SetCurrent(&world);
    ButtonClickScript::ResetForTests();
    AdMobAdHandler::ResetForTests();
    AdMobAdHandler::SetClock([this] { return now; });
    MakeClient(engine::services::SimulatedAds::Ok);
    // The app controller: its creation writes the settings defaults.
    world.CreateObject("GameManager")->AddComponent<GameManager>();
    world.Frame(1.0f / 60);
    engine::LogClearRecent();
  }
  void TearDown() override {
    AdMobAdHandler::ResetForTests();
    engine::services::AdClient::SetCurrent(nullptr);
    client.reset();
    world.DestroyAll();
    ButtonClickScript::ResetForTests();
    engine::World::SetCurrent(nullptr);
    GameContsants::UseStore(nullptr);
  }
  void MakeClient(engine::services::SimulatedAds mode) {
    client = std::make_unique<engine::services::DesktopAdClient>(
        engine::services::DesktopAdClient::Options{.mode = mode, .loadDelay = 0.5}, &surface);
    engine::services::AdClient::SetCurrent(client.get());
  }
  // Lets the simulated loads finish and delivers their events.
  void Settle() {
    clientTime += 1.0;
    client->Pump(clientTime);
    client->Pump(clientTime);
  }
  // "Ads close back button pressed" is the app controller's AdClosed.
  int AdClosedCalls() const { return Count(engine::LogRecent(256), "Ads close back button pressed"); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  bool Logged(const std::string& what) const { return engine::LogRecent(256).find(what) != std::string::npos; }

  engine::SettingsStore store;
  engine::World world;
  CountingSurface surface;
  std::unique_ptr<engine::services::DesktopAdClient> client;
  int64_t now = 63'900'000'000;  // a plausible "seconds since year 1"
  double clientTime = 0.0;
};
