// Render check of the maze scenes on the GLES backend (SDL offscreen): the maze fills a
// portrait screen, walls, ball and goal glow over a dark floor, and the colour presets
// look different. CALMORA_RENDER_SHOTS=DIR keeps the pictures.
#include <cstdlib>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "toys/neon_maze/NeonMazeBuilder.h"
#include "toys/neon_maze/PostProcessSet.h"
#include "toys/neon_maze/SetNeonMazeElements.h"
#include "toys/neon_maze/tests/NeonMazeTestSupport.h"

using NeonMaze::NeonMazeBuilder;
using NeonMaze::SetNeonMazeElements;

namespace {

constexpr int kW = 360, kH = 640;

struct Shot {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  engine::Vec3 At(engine::Vec2 p) const {
    int x = std::clamp(static_cast<int>(p.x), 0, width - 1), y = std::clamp(static_cast<int>(p.y), 0, height - 1);
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return engine::Vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
  }
  static float Brightness(engine::Vec3 c) { return std::max({c.r, c.g, c.b}); }
  static float Saturation(engine::Vec3 c) {
    float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi > 0.0f ? (hi - lo) / hi : 0.0f;
  }
};

class MazeRender : public ::testing::Test {
 protected:
  void SetUp() override {
    GameContsants::UseStore(nullptr);
    engine::AppConfig config;
    config.headless = true;
    config.seed = 99;
    config.screenWidth = kW;
    config.screenHeight = kH;
    app = std::make_unique<engine::App>(config);
    ASSERT_TRUE(app->Init());
    render = engine::RenderSystem::Of(app->world());
    if (!render || !render->hasGpu()) GTEST_SKIP() << "no GL context here";
    // A fresh store shows the terms popup over everything; this test looks at the maze.
    if (engine::GameObject* popup = app->world().FindIncludingInactive("AgreementPopUp")) popup->SetActive(false);
  }
  Shot Take(const std::string& file) {
    Shot s;
    EXPECT_TRUE(render->ReadPixels(s.rgba, s.width, s.height));
    if (const char* dir = std::getenv("CALMORA_RENDER_SHOTS")) render->CaptureScreenshot(std::string(dir) + "/" + file);
    return s;
  }
  engine::Vec2 ScreenOf(const engine::Vec3& world) const {
    engine::Camera* cam = engine::Camera::main(app->world());
    engine::Vec3 s = cam->WorldToScreenPoint(world);
    return engine::Vec2(s.x, s.y);
  }
  std::unique_ptr<engine::App> app;
  engine::RenderSystem* render = nullptr;
};

TEST_F(MazeRender, EveryMazeFillsTheScreenAndGlowsOverADarkFloor) {
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE("maze " + std::to_string(n));
    ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_" + std::to_string(n)));
    app->Frames(20);
    Shot shot = Take("NeonMaze_Scene_" + std::to_string(n) + ".png");
    ASSERT_EQ(shot.width, kW);
    auto* builder = app->world().FindObjectOfType<NeonMazeBuilder>();
    auto* set = app->world().FindObjectOfType<SetNeonMazeElements>();
    ASSERT_NE(builder, nullptr);
    ASSERT_NE(set, nullptr);
    const NeonMaze::MazeGrid& grid = builder->grid();

    // The corner cells project inside the screen, and the maze spans most of its width.
    engine::Vec2 a = ScreenOf(builder->CellCentre(grid.Cell(0, 0)));
    engine::Vec2 b = ScreenOf(builder->CellCentre(grid.Cell(grid.columns() - 1, grid.rows() - 1)));
    EXPECT_GT(a.x, 0.0f);
    EXPECT_LT(b.x, float(kW));
    EXPECT_GT(a.y, 0.0f);
    EXPECT_LT(b.y, float(kH));
    EXPECT_LT(a.x, b.x);  // column 0 on the left: world +z is the screen's right
    EXPECT_LT(a.y, b.y);  // row 0 at the bottom: world -x is the screen's top
    const float cellPx = (b.x - a.x) / float(grid.columns() - 1);
    EXPECT_GT(cellPx * float(grid.columns()), 0.8f * float(kW));

    // A frame wall glows (bright, saturated); an open cell's middle is dark.
    engine::Vec2 leftWall = ScreenOf(builder->CellCentre(grid.Cell(0, grid.rows() / 2)));
    leftWall.x -= cellPx * 0.5f;
    engine::Vec3 wall = shot.At(leftWall);
    EXPECT_GT(Shot::Brightness(wall), 0.55f) << wall.r << " " << wall.g << " " << wall.b;
    EXPECT_GT(Shot::Saturation(wall), 0.3f);
    int darkCells = 0;
    for (int c = 0; c < grid.cellCount(); ++c)
      darkCells += Shot::Brightness(shot.At(ScreenOf(builder->CellCentre(c)))) < 0.3f;
    EXPECT_GT(darkCells, grid.cellCount() / 2);
    // Ball and goal glow where they stand.
    EXPECT_GT(Shot::Brightness(shot.At(ScreenOf(set->ball()->transform().position()))), 0.6f);
    EXPECT_GT(Shot::Brightness(shot.At(ScreenOf(set->endGoal()->transform().position()))), 0.6f);
  }
}

TEST_F(MazeRender, ThePresetsGiveTheWallsDifferentColours) {
  std::vector<engine::Vec3> colours;
  for (int preset = 0; preset < NeonMaze::PostProcessSet::kPresetCount; ++preset) {
    ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_1"));
    // Force the look (the draw is tested elsewhere).
    auto* set = app->world().FindObjectOfType<NeonMaze::PostProcessSet>();
    ASSERT_NE(set, nullptr);
    set->volume->SetProfile(set->postProcessColorsAssetArray[size_t(preset)]);
    app->Frames(5);
    Shot shot = Take("NeonMaze_preset_" + std::to_string(preset) + ".png");
    auto* builder = app->world().FindObjectOfType<NeonMazeBuilder>();
    const NeonMaze::MazeGrid& grid = builder->grid();
    engine::Vec2 a = ScreenOf(builder->CellCentre(grid.Cell(0, 0)));
    engine::Vec2 b = ScreenOf(builder->CellCentre(grid.Cell(1, 0)));
    engine::Vec2 p = ScreenOf(builder->CellCentre(grid.Cell(0, grid.rows() / 2)));
    p.x -= (b.x - a.x) * 0.5f;
    colours.push_back(shot.At(p));
  }
  for (size_t i = 0; i < colours.size(); ++i)
    for (size_t j = i + 1; j < colours.size(); ++j)
      EXPECT_GT(glm::length(colours[i] - colours[j]), 0.12f) << "presets " << i << " and " << j;
}

// Every maze lies wholly on the screen with a margin, on every portrait shape from 4:3 to
// 21:9: no wall glow in bands along the edges (wider at the top for the overlay's buttons
// and at the bottom for the banner), and the maze is drawn large (frame walls near both
// sides).
TEST_F(MazeRender, EveryMazeStaysInsideTheScreenOnEveryPortraitShape) {
  struct ScreenShape {
    const char* name;
    int w, h;
  };
  const ScreenShape shapes[] = {{"4:3", 384, 512},    {"16:9", 360, 640}, {"18.7:9", 360, 748},
                                {"19.5:9", 360, 780}, {"20:9", 360, 800}, {"21:9", 360, 840}};
  for (const ScreenShape& shape : shapes) {
    app.reset();
    engine::AppConfig config;
    config.headless = true;
    config.seed = 99;
    config.screenWidth = shape.w;
    config.screenHeight = shape.h;
    app = std::make_unique<engine::App>(config);
    ASSERT_TRUE(app->Init());
    render = engine::RenderSystem::Of(app->world());
    if (engine::GameObject* popup = app->world().FindIncludingInactive("AgreementPopUp")) popup->SetActive(false);
    for (int n = 1; n <= 5; ++n) {
      SCOPED_TRACE(std::string(shape.name) + ", maze " + std::to_string(n));
      ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_" + std::to_string(n)));
      app->Frames(10);
      Shot shot = Take(std::string("NeonMaze_") + std::to_string(shape.w) + "x" + std::to_string(shape.h) + "_" +
                       std::to_string(n) + ".png");
      ASSERT_EQ(shot.width, shape.w);
      auto glows = [&](int x, int y) {
        engine::Vec3 c = shot.At(engine::Vec2(float(x), float(y)));
        return Shot::Brightness(c) > 0.45f && Shot::Saturation(c) > 0.3f;
      };
      // No glow along the side edges, under the overlay's buttons or over the banner.
      const int band = std::max(2, shape.w / 50), topBand = shape.h * 8 / 100, bottomBand = shape.h * 6 / 100;
      int edgeGlow = 0, left = 0, right = 0, lowest = shape.h, highest = 0;
      for (int y = 0; y < shape.h; ++y)
        for (int x = 0; x < shape.w; ++x) {
          if (!glows(x, y)) continue;
          edgeGlow += x < band || x >= shape.w - band || y < bottomBand || y >= shape.h - topBand;
          left += x < shape.w / 5;
          right += x >= shape.w * 4 / 5;
          lowest = std::min(lowest, y);
          highest = std::max(highest, y);
        }
      EXPECT_EQ(edgeGlow, 0) << "walls reach the screen's edges";
      // The whole maze is drawn, as large as fits: its frame walls near both sides.
      EXPECT_GT(left, 0);
      EXPECT_GT(right, 0);
      EXPECT_GT(highest - lowest, shape.h * 2 / 5);
    }
  }
}

}  // namespace
