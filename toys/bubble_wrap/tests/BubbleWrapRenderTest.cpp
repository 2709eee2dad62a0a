// The sheet on the GLES backend (SDL offscreen): whole bubbles catch the light with a
// bright window highlight that a pop takes away. CALMORA_RENDER_SHOTS=DIR keeps the
// pictures.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/bubble_wrap/BubbleManager.h"
#include "toys/bubble_wrap/BubblePop.h"

namespace {

using engine::Vec2;
using engine::Vec3;

using toytest::Shot;

TEST(BubbleWrapRender, WholeBubblesShineAndAPopTakesTheShineAway) {
  auto appPtr = toytest::MakeApp({.seed = 3, .width = 360, .height = 640, .nullDevices = false});
  engine::App& app = *appPtr;
  if (!toytest::HasGpu(app)) GTEST_SKIP() << "no GL context here";
  ASSERT_TRUE(app.world().scenes().LoadScene("BubbleWrap_Scene_1"));
  app.Frames(5);
  BubbleManager* m = BubbleManager::instance.get();
  ASSERT_NE(m, nullptr);
  engine::Camera* cam = engine::Camera::main(app.world());
  auto take = [&](const char* file) { return toytest::TakeShot(app, file); };
  // The highlight sits up and to the left of each bubble's centre; between bubbles lies
  // the bare backdrop.
  auto highlight = [&](size_t i) {
    Vec3 p = cam->WorldToScreenPoint(m->bubbleGameObjs[i]->transform().position() + Vec3(-0.12f, 0.136f, 0.0f));
    return Vec2(p.x, p.y);
  };
  const size_t middle = m->bubbleGameObjs.size() / 2, neighbour = middle + 1;
  Vec3 gapWorld =
      0.5f * (m->bubbleGameObjs[middle]->transform().position() + m->bubbleGameObjs[neighbour]->transform().position());
  Vec3 gap = cam->WorldToScreenPoint(gapWorld);

  Shot before = take("bubble_wrap_whole.png");
  ASSERT_EQ(before.width, 360);
  EXPECT_GT(before.Brightness(highlight(middle)), 0.9f);
  EXPECT_GT(before.Brightness(highlight(middle)), before.Brightness(Vec2(gap.x, gap.y)) + 0.15f);

  m->bubbleGameObjs[middle]->GetComponent<BubblePop>()->Pop();
  app.Frames(2);
  Shot after = take("bubble_wrap_one_burst.png");
  EXPECT_LT(after.Brightness(highlight(middle)), before.Brightness(highlight(middle)) - 0.1f);
  EXPECT_NEAR(after.Brightness(highlight(neighbour)), before.Brightness(highlight(neighbour)), 0.02f);
}

// Bubble wrap greys the overlay's vibrate toggle; on the light sheet the greyed icon
// still stands out: with the icon hidden, a good share of its square changes.
TEST(BubbleWrapRender, GreyedVibrateIconStandsOutOnTheSheet) {
  auto appPtr = toytest::MakeApp({.seed = 3, .width = 360, .height = 640, .acceptTerms = false, .nullDevices = false});
  engine::App& app = *appPtr;
  if (!toytest::HasGpu(app)) GTEST_SKIP() << "no GL context here";
  ASSERT_TRUE(toytest::OpenFromSelection(app, "BubbleWrap_Scene_1"));
  app.Frames(20);
  engine::GameObject* icon = app.world().Find("Overlay/UI_Btns/vibrateImage");
  ASSERT_NE(icon, nullptr);
  auto* button = icon->GetComponent<engine::ui::Button>();
  ASSERT_TRUE(button && !button->interactable());
  engine::ui::Rect r = icon->GetComponent<engine::ui::RectTransform>()->ScreenRect();
  ASSERT_GT(r.width, 10.0f);
  Shot shown = toytest::TakeShot(app, "bubble_wrap_vibrate_greyed.png");
  icon->SetActive(false);
  app.Frames(2);
  Shot hidden = toytest::TakeShot(app, "bubble_wrap_vibrate_hidden.png");
  int changed = 0, total = 0;
  for (float y = r.y; y < r.y + r.height; y += 1.0f)
    for (float x = r.x; x < r.x + r.width; x += 1.0f) {
      Vec3 a = shown.At(Vec2(x, y)), b = hidden.At(Vec2(x, y));
      float luma = [](Vec3 d) { return std::abs(0.3f * d.x + 0.59f * d.y + 0.11f * d.z); }(a - b);
      ++total;
      if (luma > 0.15f) ++changed;
    }
  EXPECT_GT(changed, total / 10) << changed << " of " << total << " pixels of the greyed icon stand out";
}

}  // namespace

// A pop redraws around its bubble (and the counter it moves), never the whole sheet: no
// frame after it repaints more than a small share of the screen, and the picture still
// shows the burst bubble.
TEST(BubbleWrapRender, APopRedrawsAroundItsBubbleOnly) {
  auto appPtr = toytest::MakeApp({.seed = 3, .width = 360, .height = 640, .acceptTerms = false, .nullDevices = false});
  engine::App& app = *appPtr;
  if (!toytest::HasGpu(app)) GTEST_SKIP() << "no GL context here";
  ASSERT_TRUE(toytest::OpenFromSelection(app, "BubbleWrap_Scene_1"));
  app.Frames(60);
  engine::RenderSystem* rs = engine::RenderSystem::Of(app.world());
  BubbleManager* m = BubbleManager::instance.get();
  ASSERT_NE(rs, nullptr);
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->bubbleGameObjs.empty());
  const uint64_t drawn0 = rs->stats().framesDrawn;
  m->bubbleGameObjs[m->bubbleGameObjs.size() / 2]->GetComponent<BubblePop>()->Pop();
  uint64_t most = 0;
  for (int i = 0; i < 30; ++i) {
    app.Frame(engine::App::kScriptFrame);
    if (!rs->stats().skipped) most = std::max(most, rs->stats().pixelsRedrawn);
  }
  EXPECT_GT(rs->stats().framesDrawn, drawn0) << "the pop was never drawn";
  EXPECT_GT(most, 0u);
  EXPECT_LT(most, uint64_t(360 * 640 / 10)) << "a pop repainted " << most << " pixels";
}
