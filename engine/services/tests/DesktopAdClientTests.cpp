// The simulated advertising client: what each --ads mode does to loads, the event
// order and their delivery on Pump, released ads, and the UI objects it draws.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/DesktopAdClient.h"
#include "engine/services/ServicesSystem.h"
#include "engine/services/UiAdSurface.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using namespace engine::services;

namespace {

// Records what the simulation asked to draw.
struct RecordingSurface final : AdSurface {
  // Mirrors the latest Show or Hide call, so a test reads what is on screen now and not how often
  // something was drawn.
  bool banner = false;
  bool interstitialUp = false;
  AdSize bannerSize;
  // Kept so that a test can play the user: calling one of these stands for a press on the drawn
  // ad, at a moment the test chooses.
  std::function<void()> close, tapBanner;
  void ShowBanner(const AdSize& s, AdPosition, std::string_view, std::function<void()> onTapped) override {
    banner = true;
    bannerSize = s;
    tapBanner = std::move(onTapped);
  }
  void HideBanner() override { banner = false; }
  void ShowInterstitial(std::string_view, std::function<void()> onClose) override {
    interstitialUp = true;
    close = std::move(onClose);
  }
  void HideInterstitial() override { interstitialUp = false; }
};

// Collects the callbacks of both ad kinds in one list, in order of delivery, so a test can compare
// the order across ads. The lambdas capture this, so a Journal must stay where it is and outlive
// every delivery to the event sets it handed out.
struct Journal {
  std::vector<std::string> events;
  BannerEvents Banner() {
    return {.onLoaded = [this] { events.push_back("banner loaded"); },
            .onFailedToLoad = [this](const std::string& e) { events.push_back("banner failed: " + e); },
            .onOpening = [this] { events.push_back("banner opening"); }};
  }
  InterstitialEvents Interstitial() {
    return {.onLoaded = [this] { events.push_back("loaded"); },
            .onFailedToLoad = [this](const std::string& e) { events.push_back("failed: " + e); },
            .onOpening = [this] { events.push_back("opening"); },
            .onClosed = [this] { events.push_back("closed"); }};
  }
};

TEST(DesktopAdClient, EachModeDecidesWhatALoadDoesAfterTheDelay) {
  struct Case {
    SimulatedAds mode;
    // The whole journal expected, in order. The banner comes first because its LoadAd is called
    // first.
    std::vector<std::string> afterDelay;
    bool bannerVisible;
    bool interstitialLoaded;
  } cases[] = {
      {SimulatedAds::Ok, {"banner loaded", "loaded"}, true, true},
      {SimulatedAds::Fail, {"banner failed: No fill", "failed: No fill"}, false, false},
      {SimulatedAds::Never, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    RecordingSurface surface;
    DesktopAdClient client({.mode = c.mode, .loadDelay = 0.5}, &surface);
    Journal j;
    auto banner = client.CreateBanner("unit/1", {1080, 168}, AdPosition::Bottom);
    auto inter = client.CreateInterstitial("unit/2");
    banner->SetEvents(j.Banner());
    inter->SetEvents(j.Interstitial());
    // Sets the client's time to 10.0 before the loads are requested, so with a delay of 0.5 they
    // come due at 10.5 and not at 0.5.
    client.Pump(10.0);
    banner->LoadAd({});
    inter->LoadAd({});
    banner->Show();  // wanted before it has loaded: appears once loaded
    // Just short of 10.5. A failure must wait for the delay as a success does, and the pending
    // Show draws nothing yet.
    client.Pump(10.49);
    EXPECT_TRUE(j.events.empty());
    EXPECT_FALSE(surface.banner);
    EXPECT_FALSE(inter->IsLoaded());
    client.Pump(10.5);
    // The much later pump gives Never ample time to stay silent, and shows that Ok and Fail report
    // once and do not repeat on later pumps.
    client.Pump(1000.0);
    EXPECT_EQ(j.events, c.afterDelay);
    EXPECT_EQ(surface.banner, c.bannerVisible);
    EXPECT_EQ(client.bannerVisible(), c.bannerVisible);
    EXPECT_EQ(inter->IsLoaded(), c.interstitialLoaded);
    // Requests count when they are made, so Never reaches two as well.
    EXPECT_EQ(client.requestCount(), 2u);
  }
}

// No Pump runs here, so the log lines have to be written by LoadAd itself. The null surface shows
// that requests work with nothing to draw on.
TEST(DesktopAdClient, RequestsAreLoggedWithUnitAndExtras) {
  DesktopAdClient client({}, nullptr);
  // Without this the searches below could match lines left by an earlier test.
  LogClearRecent();
  AdRequest npa;
  npa.AddExtra("npa", "1");
  client.CreateInterstitial("ca-app-pub-1/2")->LoadAd(npa);
  client.CreateBanner("ca-app-pub-1/3", {1, 1}, AdPosition::Bottom)->LoadAd({});
  const std::string log = LogRecent();
  EXPECT_NE(log.find("Ad request: interstitial ca-app-pub-1/2 extras {npa=1}"), std::string::npos) << log;
  EXPECT_NE(log.find("Ad request: banner ca-app-pub-1/3 extras {}"), std::string::npos) << log;
}

TEST(DesktopAdClient, AnInterstitialShowsOnceLoadedAndCloseIsDeliveredOnTheNextPump) {
  RecordingSurface surface;
  DesktopAdClient client({.mode = SimulatedAds::Ok, .loadDelay = 0.5}, &surface);
  Journal j;
  auto inter = client.CreateInterstitial("u/1");
  inter->SetEvents(j.Interstitial());
  inter->LoadAd({});
  inter->Show();  // not loaded yet: nothing
  client.Pump(0.1);
  EXPECT_FALSE(surface.interstitialUp);
  EXPECT_TRUE(j.events.empty());

  client.Pump(0.6);
  // Also shows that the early Show was dropped: had it been remembered, as a banner's is, it would
  // have used up the load and IsLoaded would be false here.
  ASSERT_TRUE(inter->IsLoaded());
  inter->Show();
  EXPECT_TRUE(surface.interstitialUp);
  EXPECT_TRUE(client.interstitialShowing());
  EXPECT_FALSE(inter->IsLoaded());                            // one show per load
  EXPECT_EQ(j.events, (std::vector<std::string>{"loaded"}));  // opening waits for the pump
  client.Pump(0.7);
  EXPECT_EQ(j.events, (std::vector<std::string>{"loaded", "opening"}));

  surface.close();  // the close button
  EXPECT_FALSE(surface.interstitialUp);
  // The close callback takes the ad off the surface at once, but "closed" is still queued, so the
  // journal keeps its two entries until the next Pump.
  EXPECT_EQ(j.events.size(), 2u);
  client.Pump(0.8);
  EXPECT_EQ(j.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_FALSE(client.CloseShowingInterstitial());  // nothing showing any more
  inter->Show();                                    // closed: needs a new load
  EXPECT_FALSE(surface.interstitialUp);
}

TEST(DesktopAdClient, AReleasedAdDeliversNothingAndLeavesTheScreen) {
  RecordingSurface surface;
  // With no delay a load comes due on the first Pump after the request, which keeps the steps
  // below short.
  DesktopAdClient client({.mode = SimulatedAds::Ok, .loadDelay = 0.0}, &surface);
  Journal j;
  auto inter = client.CreateInterstitial("u/1");
  inter->SetEvents(j.Interstitial());
  inter->LoadAd({});
  client.Pump(1.0);
  inter->Show();
  auto banner = client.CreateBanner("u/2", {10, 10}, AdPosition::Bottom);
  banner->SetEvents(j.Banner());
  banner->LoadAd({});
  banner->Show();
  client.Pump(2.0);  // delivers loaded + opening, loads the banner (its "loaded" waits)
  // From here on, an entry in the journal means that something was delivered after the ads were
  // released.
  j.events.clear();
  ASSERT_TRUE(surface.banner);
  surface.tapBanner();
  ASSERT_TRUE(client.CloseShowingInterstitial());  // "closed" is queued ...
  inter.reset();                                   // ... and its ad released before delivery
  banner.reset();
  // Releasing the banner hides it straight away, with no Pump in between.
  EXPECT_FALSE(surface.banner);
  // This pump meets events queued for ads that are gone: the banner's "loaded", the result of its
  // tap and the interstitial's "closed". They have to be dropped without a call into the journal.
  client.Pump(3.0);
  EXPECT_TRUE(j.events.empty());
  EXPECT_FALSE(client.bannerVisible());
}

// The inner scope destroys the client while both ads are still held. That the calls afterwards
// return at all is the main check, since they have no client left to reach; IsLoaded is the one
// result that can be compared.
TEST(DesktopAdClient, AdsOutlivingTheirClientAreInert) {
  std::shared_ptr<InterstitialAd> inter;
  std::shared_ptr<BannerAd> banner;
  {
    DesktopAdClient client({}, nullptr);
    inter = client.CreateInterstitial("u/1");
    banner = client.CreateBanner("u/2", {1, 1}, AdPosition::Bottom);
  }
  inter->LoadAd({});
  inter->Show();
  banner->LoadAd({});
  banner->Show();
  EXPECT_FALSE(inter->IsLoaded());
}

TEST(AdSize, AnchoredAdaptiveBannerFollowsWidthAndOrientation) {
  struct Case {
    int w, h;
    float dpi;
    int expectedHeight;
  } cases[] = {
      {1080, 1920, 420.0f, 163},  // 411 units wide: 62 units tall, 2.625 px a unit
      {320, 480, 160.0f, 50},     // narrow phone: the 50-unit minimum
      {1920, 1080, 160.0f, 90},   // wide landscape: the 90-unit maximum
      {400, 300, 160.0f, 60},     // landscape, 15 % of 400
      {150, 100, 160.0f, 32},     // small landscape: the 32-unit minimum
  };
  for (const Case& c : cases) {
    // First row: 1080 px / 2.625 = 411 units, 15 % of that is 61.7, rounded to 62, and 62 * 2.625
    // = 162.75, rounded to 163 px. At 160 dpi a unit is one pixel: 15 % of 320 is 48, raised to
    // 50; 15 % of 1920 is 288, cut to 90; 15 % of 150 is 22.5, raised to 32.
    AdSize s = AdSize::AnchoredAdaptive(c.w, c.h, c.dpi);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.expectedHeight) << c.w << "x" << c.h << "@" << c.dpi;
  }
}

TEST(SimulatedAdsMode, ParsesTheThreeModesOnly) {
  // Starts at Ok and parses "fail" first, so each successful call has to change the value to pass.
  SimulatedAds m = SimulatedAds::Ok;
  EXPECT_TRUE(ParseSimulatedAds("fail", m));
  EXPECT_EQ(m, SimulatedAds::Fail);
  EXPECT_TRUE(ParseSimulatedAds("never", m));
  EXPECT_EQ(m, SimulatedAds::Never);
  EXPECT_TRUE(ParseSimulatedAds("ok", m));
  EXPECT_EQ(m, SimulatedAds::Ok);
  // The match is exact: an empty text, another case or a trailing space is refused.
  for (const char* bad : {"", "OK", "fail ", "sometimes"}) EXPECT_FALSE(ParseSimulatedAds(bad, m)) << bad;
}

// The real surface in a world with the UI system and the services system.
class AdUi : public ::testing::Test {
 protected:
  // The world becomes current before the systems are built on it, and the UI system joins before
  // the services, whose ads are drawn as UI objects. TearDown undoes this in reverse.
  void SetUp() override {
    World::SetCurrent(&world);
    ui = std::make_unique<ui::UiSystem>(world);
    world.AddSystem(ui.get());
    AppConfig config;
    config.adsMode = "ok";
    services = std::make_unique<ServicesSystem>(world, config);
    world.AddSystem(services.get());
    world.Frame(1.0f / 60);
  }
  // The order matters. The ad goes while its client still lives, the objects go while their
  // systems are still in the world, and each system leaves the world before its owner frees it,
  // because the world was given plain pointers.
  void TearDown() override {
    inter.reset();
    world.DestroyAll();
    world.RemoveSystem(services.get());
    world.RemoveSystem(ui.get());
    services.reset();
    ui.reset();
    World::SetCurrent(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0f / 60);
  }
  // Loads an interstitial, shows it, and returns its full-screen object.
  GameObject* ShowInterstitial(Journal& j) {
    inter = AdClient::Current()->CreateInterstitial("u/1");
    inter->SetEvents(j.Interstitial());
    inter->LoadAd({});
    // 40 frames of 1/60 s come to about 0.67 s, long enough for the simulated load to finish.
    Frames(40);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // Callers check the returned pointer for null themselves.
    EXPECT_TRUE(inter->IsLoaded());
    inter->Show();
    Frames(1);
    return world.Find("AdInterstitial");
  }
  World world;
  // Held by the fixture so that the ad outlives ShowInterstitial; releasing it would take it off
  // the screen.
  std::shared_ptr<InterstitialAd> inter;
  std::unique_ptr<ui::UiSystem> ui;
  std::unique_ptr<ServicesSystem> services;
};

TEST_F(AdUi, TheBannerIsABottomAnchoredFullWidthObjectThatSurvivesSceneChanges) {
  ASSERT_EQ(AdClient::Current(), &services->ads());
  auto banner = AdClient::Current()->CreateBanner("u/1", AdSize::AnchoredAdaptive(1080, 1920, 420), AdPosition::Bottom);
  banner->LoadAd({});
  banner->Show();
  Frames(40);  // past the load delay on the unscaled clock
  GameObject* obj = world.Find("AdLayer/AdBanner");
  ASSERT_NE(obj, nullptr);
  Vec4 r;
  ASSERT_TRUE(ui->ScreenRectOf(*obj, r));
  // The rectangle is x, y, width, height. A y of 0 for a bottom banner shows that y counts up from
  // the lower edge.
  EXPECT_FLOAT_EQ(r.x, 0.0f);
  EXPECT_FLOAT_EQ(r.y, 0.0f);
  EXPECT_FLOAT_EQ(r.z, 1080.0f);
  EXPECT_FLOAT_EQ(r.w, 163.0f);
  EXPECT_EQ(obj->parent()->sceneHandle(), 0);  // kept across scene changes

  banner->Hide();
  // Hide deactivates the object and does not destroy it, which is why obj can still be read here.
  EXPECT_FALSE(obj->activeInHierarchy());
}

TEST_F(AdUi, TappingAdCloseClosesTheInterstitial) {
  Journal j;
  GameObject* full = ShowInterstitial(j);
  ASSERT_NE(full, nullptr);
  Vec4 r;
  ASSERT_TRUE(ui->ScreenRectOf(*full, r));
  EXPECT_EQ(r, Vec4(0, 0, 1080, 1920));
  GameObject* close = world.Find("AdLayer/AdInterstitial/AdClose");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(ui->ScreenRectOf(*close, r));
  const Vec2 centre(r.x + r.z / 2, r.y + r.w / 2);

  // A real tap through the event system.
  world.input().BeginFrame();
  // Press and release get an input frame each, so the event system sees the pointer go down and
  // then come up over the same button.
  world.input().PointerPress(centre);
  world.Frame(1.0f / 60);
  world.input().BeginFrame();
  world.input().PointerRelease(centre);
  world.Frame(1.0f / 60);
  EXPECT_FALSE(full->activeInHierarchy());
  // "closed" has arrived by the end of the release frame; no further frame is needed to deliver
  // it.
  EXPECT_EQ(j.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

}  // namespace

namespace {

// A component that notes every back press that reaches the app.
struct BackProbe : Component {
  ENGINE_COMPONENT(BackProbe)
 public:
  int backs = 0;
  void Update() override {
    if (world().input().backKeyDown()) ++backs;
  }
};

// The first key closes the ad and must be hidden from the probe; the second finds no ad and must
// get through. A count of 2 would mean the closing press leaked, and 0 that presses are still
// swallowed after the ad has gone.
TEST_F(AdUi, TheBackKeyClosesAShowingInterstitialAndNeverReachesTheAppUnderIt) {
  auto* probe = world.CreateObject("Probe")->AddComponent<BackProbe>();
  Journal j;
  GameObject* full = ShowInterstitial(j);
  ASSERT_NE(full, nullptr);
  for (Key k : {Key::Back, Key::Escape}) {
    world.input().BeginFrame();
    world.input().KeyPress(k);
    world.Frame(1.0f / 60);
    world.input().BeginFrame();
    world.input().KeyRelease(k);
    world.Frame(1.0f / 60);
  }
  EXPECT_FALSE(full->activeInHierarchy());
  EXPECT_EQ(j.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_EQ(probe->backs, 1) << "the press that closed the ad reached the app too, or the next one did not";
}

}  // namespace
