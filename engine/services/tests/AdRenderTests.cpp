// The simulated ads as the user sees them, drawn by the real renderer on SDL's offscreen
// driver: the banner along the bottom edge, the interstitial over everything with its
// close button, and the app visible again once it is closed.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/services/ServicesSystem.h"
#include "engine/ui/Ui.h"

using namespace engine;
using namespace engine::services;

namespace {

constexpr int kW = 540, kH = 960;

class AdRender : public ::testing::Test {
 protected:
  void SetUp() override {
    World::SetCurrent(&world);
    world.screen().width = kW;
    world.screen().height = kH;
    AppConfig cfg;
    cfg.screenWidth = kW;
    cfg.screenHeight = kH;
    cfg.headless = true;
    cfg.adsMode = "ok";
    render = RenderSystem::Create(world, cfg);
    ASSERT_NE(render, nullptr);
    render->SetIdleSkip(false);
    ui = std::make_unique<ui::UiSystem>(world);
    services = std::make_unique<ServicesSystem>(world, cfg);
    world.AddSystem(ui.get());
    world.AddSystem(services.get());
    world.AddSystem(render.get());
    // The app underneath: a plain red screen.
    GameObject* c = world.CreateObject("AppCanvas");
    c->AddComponent<ui::Canvas>();
    GameObject* bg = world.CreateObject("Background", c);
    ui::RectTransform::Require(bg)->StretchToParent();
    bg->AddComponent<ui::Image>()->SetColor(Color(0.9f, 0.1f, 0.1f, 1.0f));
  }
  void TearDown() override {
    world.DestroyAll();
    world.RemoveSystem(render.get());
    world.RemoveSystem(services.get());
    world.RemoveSystem(ui.get());
    services.reset();
    ui.reset();
    render.reset();
    World::SetCurrent(nullptr);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.input().BeginFrame();
      world.Frame(1.0f / 60.0f);
    }
    ASSERT_TRUE(render->ReadPixels(pixels, width, height));
  }
  // Pixel with the origin at the bottom left.
  Color Pixel(int x, int y) const {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return Color(pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1.0f);
  }
  static bool Near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.06f && std::abs(a.g - b.g) < 0.06f && std::abs(a.b - b.b) < 0.06f;
  }

  World world;
  std::unique_ptr<RenderSystem> render;
  std::unique_ptr<ui::UiSystem> ui;
  std::unique_ptr<ServicesSystem> services;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  const Color red{0.9f, 0.1f, 0.1f, 1.0f};
  const Color bannerGrey{0.93f, 0.93f, 0.90f, 1.0f};
  const Color interstitialDark{0.08f, 0.09f, 0.12f, 1.0f};
};

TEST_F(AdRender, TheBannerCoversTheBottomStripAtFullWidthAndTheInterstitialCoversAll) {
  auto banner = AdClient::Current()->CreateBanner("u/1", AdSize::AnchoredAdaptive(kW, kH, world.screen().dpi),
                                                  AdPosition::Bottom);
  const int bannerHeight = AdSize::AnchoredAdaptive(kW, kH, world.screen().dpi).height;
  banner->LoadAd({});
  banner->Show();
  Frames(40);
  ASSERT_EQ(width, kW);
  for (int x : {3, kW / 2 + 90, kW - 4}) {  // clear of the centred label
    EXPECT_TRUE(Near(Pixel(x, 3), bannerGrey)) << x;
    EXPECT_TRUE(Near(Pixel(x, bannerHeight - 3), bannerGrey)) << x;
    EXPECT_TRUE(Near(Pixel(x, bannerHeight + 3), red)) << x;
  }
  EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), red));

  auto inter = AdClient::Current()->CreateInterstitial("u/2");
  inter->LoadAd({});
  Frames(40);
  inter->Show();
  Frames(2);
  EXPECT_TRUE(Near(Pixel(5, kH / 3), interstitialDark));
  EXPECT_TRUE(Near(Pixel(kW - 5, kH / 3), interstitialDark));
  EXPECT_TRUE(Near(Pixel(5, 5), interstitialDark));  // over the banner too
  // The close button: a light disc in the top right corner.
  Vec4 r;
  GameObject* close = world.Find("AdClose");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(ui->ScreenRectOf(*close, r));
  EXPECT_GT(r.x, kW / 2.0f);
  EXPECT_GT(r.y, kH / 2.0f);
  const Color edge = Pixel(int(r.x + r.z * 0.5f), int(r.y + r.w * 0.9f));
  EXPECT_GT(edge.r, 0.8f);

  ASSERT_TRUE(services->ads().CloseShowingInterstitial());
  Frames(2);
  EXPECT_TRUE(Near(Pixel(kW / 2, kH / 2), red));
  EXPECT_TRUE(Near(Pixel(3, 3), bannerGrey));
}

}  // namespace
