// Paint ball opened as a user opens it, on the three screen shapes: from a first run's
// selection screen, thrown by a scripted finger, the palette opened and a wall picture
// chosen by taps; read back from the automation dump. Then a returning user's second
// start on the same data folder opens it again.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/paint_ball/ThrowBall.h"

namespace {

using engine::Vec2;
using nlohmann::json;

// Plays the toy through scripted input and judges it by the world's JSON dump, which is a
// snapshot: after each action the test must run frames and dump again before it reads anything.
// Lookups by object path turn the dump into rectangles and splat lists, and those rectangles
// supply the points to tap. Rectangles, the projected ball and the finger share one pixel space
// with y growing upwards. The two starts share a data folder and run one after the other, the
// first app being destroyed before the second is made.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  Vec2 centre() const { return Vec2(x + w / 2, y + h / 2); }
};

json Dump(engine::App& app) { return json::parse(engine::DumpWorldJson(app.world())); }

// The result points into the dump passed in, so it dangles once that dump is reassigned or
// destroyed. Null means that no object has this path.
const json* Object(const json& dump, const std::string& path) {
  for (const json& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

// False covers a missing object, one without a rectangle and an inactive one, so success also
// means the object is switched on. On false, r keeps its old value.
bool RectOf(const json& dump, const std::string& path, Rect& r) {
  const json* o = Object(dump, path);
  if (!o || !o->contains("rect") || !(*o)["active"].get<bool>()) return false;
  const auto& v = (*o)["rect"];
  r = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
  return true;
}

// Splats on the wall in the dump: the wall's children after its canvas.
std::vector<json> SplatsIn(const json& dump) {
  std::vector<json> out;
  for (const json& o : dump["objects"]) {
    const std::string path = o["path"];
    // The prefix is 16 characters long, so a slash found from index 16 on marks a deeper
    // descendant. "wallToBePainted/A" counts, while "wallToBePainted/Canvas/A" does not, which
    // keeps whatever hangs below the canvas out of the count.
    if (path.rfind("wallToBePainted/", 0) == 0 && path.find('/', 16) == std::string::npos &&
        path != "wallToBePainted/Canvas")
      out.push_back(o);
  }
  return out;
}

Vec2 BallOnScreen(engine::App& app) {
  engine::GameObject* ball = app.world().Find("Sphere");
  engine::Camera* cam = engine::Camera::main(app.world());
  // Both coordinates become -1, a point that no band holds, so a missing ball fails the reach
  // check.
  if (!ball || !cam) return Vec2(-1);
  const engine::Vec3 p = cam->WorldToScreenPoint(ball->transform().position());
  return Vec2(p.x, p.y);
}

// Press and release are kept frames apart so that the app sees the finger down before it lifts;
// the last frames let the tap take effect before the next dump.
void Tap(engine::App& app, Vec2 p) {
  app.scripted().Press(p);
  app.Frames(2);
  app.scripted().Release(p);
  app.Frames(3);
}

// The finger moves in six equal steps, one a frame, so the app sees a moving finger and not a
// jump. On a 2340 pixel high screen the first throw below covers (-60, 762), or (-10, 127) a
// frame.
void Flick(engine::App& app, Vec2 from, Vec2 to) {
  app.scripted().Press(from);
  app.Frames(1);
  for (int i = 1; i <= 6; ++i) {
    app.scripted().Move(from + (to - from) * (float(i) / 6.0f));
    // Released in the same frame as the last move: a frame in between would show the finger at
    // rest before it lifts.
    if (i == 6) app.scripted().Release(to);
    app.Frames(1);
  }
}

// The screen's band a finger can use: above the banner, below the overlay's top bar.
struct Band {
  float bottom = 0, top = 0, width = 0;
  // A rectangle may touch the band's edges, but a point must lie strictly inside them.
  bool Holds(const Rect& r) const { return r.x >= 0 && r.x + r.w <= width && r.y >= bottom && r.y + r.h <= top; }
  bool Holds(Vec2 p) const { return p.x > 0 && p.x < width && p.y > bottom && p.y < top; }
};

// Starts from the whole screen and narrows it only for bars that are shown, so a hidden banner
// takes no space away.
Band FreeBand(const json& dump, int width, int height) {
  Band b{0, float(height), float(width)};
  Rect r;
  if (RectOf(dump, "AdLayer/AdBanner", r)) b.bottom = r.y + r.h;
  if (RectOf(dump, "Overlay/UI_Btns/TopBar", r)) b.top = r.y;
  return b;
}

class PaintBallOnScreens : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PaintBallOnScreens, OpensThrowsSplatsAndItsPaletteIsWithinReach) {
  const auto [width, height] = GetParam();
  const auto dir = toytest::FreshDir("paint-ball-" + std::to_string(width) + "x" + std::to_string(height));
  {
    auto app =
        toytest::MakeApp({.seed = 4, .dataDir = dir.string(), .width = width, .height = height, .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, "PaintBall_Scene_1"));
    app->Frames(30);
    json dump = Dump(*app);
    const Band band = FreeBand(dump, width, height);
    const Vec2 ball = BallOnScreen(*app);
    EXPECT_TRUE(band.Holds(ball)) << "ball at " << ball.x << ", " << ball.y;

    const json* sphere = Object(dump, "Sphere");
    ASSERT_NE(sphere, nullptr);
    // Copied before the throw: the dump is replaced below, which leaves the sphere pointer
    // dangling.
    const json colour = (*sphere)["color"];
    Flick(*app, ball + Vec2(0, -60), ball + Vec2(-60, 0.3f * height));
    // Gives the ball time to reach the wall and leave its splat before the dump is read.
    app->Frames(70);
    dump = Dump(*app);
    const std::vector<json> splats = SplatsIn(dump);
    // An assertion that stops the test, since the next line indexes the first splat.
    ASSERT_EQ(splats.size(), 1u) << "one throw, one splat";
    EXPECT_EQ(splats[0]["color"], colour) << "in the ball's colour";

    // The palette, tapped open with the overlay's context-action button.
    Rect r;
    ASSERT_TRUE(RectOf(dump, "Overlay/UI_Btns/abstractBtn", r));
    Tap(*app, r.centre());
    dump = Dump(*app);
    for (const char* path :
         {"PaletteCanvas/colorPalette", "PaletteCanvas/colorPalette/ColorPickerWindow",
          "PaletteCanvas/colorPalette/RandomRow/RandomColor/Icon", "PaletteCanvas/colorPalette/WallRow/PreviousWall",
          "PaletteCanvas/colorPalette/WallRow/NextWall"}) {
      ASSERT_TRUE(RectOf(dump, path, r)) << path << " is shown";
      EXPECT_TRUE(band.Holds(r)) << path << " [" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << "]";
    }
    // Read again because the loop reuses r; the tap then does not depend on which path comes last
    // in the list.
    ASSERT_TRUE(RectOf(dump, "PaletteCanvas/colorPalette/WallRow/NextWall", r));
    Tap(*app, r.centre());
    dump = Dump(*app);
    EXPECT_EQ((*Object(dump, "SplatHandler"))["canvasIndex"], 1) << "the next picture";
    EXPECT_TRUE(SplatsIn(dump).empty()) << "a new picture starts clean";
  }
  // A returning user: the terms are stored, the selection screen opens with its list.
  {
    auto app =
        toytest::MakeApp({.seed = 5, .dataDir = dir.string(), .width = width, .height = height, .acceptTerms = false});
    app->Frames(60);
    engine::GameObject* button = app->world().Find("PaintBall_Scene_1");
    ASSERT_NE(button, nullptr) << "the game button on a returning user's selection screen";
    // Calls the button's script directly instead of using the finger, so it does not matter where
    // the list has placed the button.
    button->GetComponent<ButtonClickScript>()->Tap();
    bool playing = false;
    // Waits at most 600 frames and ends as soon as the game is ready. The scene's name alone is
    // not enough: the game manager must also report that play has started.
    for (int i = 0; i < 600 && !playing; ++i) {
      app->Frame(engine::App::kScriptFrame);
      GameManager* gm = GameManager::instance.get();
      playing = app->world().scenes().activeScene().name == "PaintBall_Scene_1" && gm && gm->startPlaying;
    }
    ASSERT_TRUE(playing);
    app->Frames(10);
    const Vec2 ball = BallOnScreen(*app);
    Flick(*app, ball + Vec2(0, -60), ball + Vec2(80, 0.3f * height));
    app->Frames(70);
    EXPECT_EQ(SplatsIn(Dump(*app)).size(), 1u);
  }
}

// Height to width runs from about 2.17 through 1.78 to 1.33, from a tall phone to a tablet.
INSTANTIATE_TEST_SUITE_P(Shapes, PaintBallOnScreens,
                         ::testing::Values(std::pair{1080, 2340}, std::pair{1080, 1920}, std::pair{1536, 2048}),
                         [](const auto& info) {
                           // Names each case by its size, such as 1080x2340; GoogleTest accepts
                           // only letters, digits and underscores here, and each name must be
                           // unique.
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
