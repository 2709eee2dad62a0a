// Tile drawing through its real scene: the whole app on null devices, the fixed 1/60 s
// clock, the canvas stamped directly and by the scripted finger, the controls through
// their buttons and the shell's hooks.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/tile_drawing/Drawable.h"
#include "toys/tile_drawing/DrawingSettings.h"
#include "toys/tile_drawing/TileBtnHandler.h"
#include "toys/tile_drawing/tilecontrol.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr uint32_t kRed = 0xFF0000FFu;  // opaque red, r in the lowest byte

// Each test gets its own app with the scene loaded and handed over. The raw pointers belong to
// that app's world, so they hold only while app lives. Painted and Box look for kRed alone, so
// they fit strokes made with the pen that SetUp chooses.
class TileScene : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pen's colour and width are static and outlive any one app, so they are set again here;
    // otherwise a test that changed the pen would alter the counts of the next one.
    Drawable::Pen_Colour = Color(1, 0, 0, 1);
    Drawable::Pen_Width = 3;
    app = toytest::MakeApp({.seed = 4});
    ASSERT_TRUE(toytest::LoadScene(*app, "TileDrawing_Scene_1"));
    toytest::HandOver(true);
    app->Frames(2);
    canvas = Drawable::instance.get();
    handler = app->world().FindObjectOfType<TileBtnHandler>();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use these
    // pointers without checking them again.
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(canvas->drawable_texture(), nullptr);
    w = canvas->width();
    h = canvas->height();
  }
  uint32_t Px(int x, int y) const { return canvas->drawable_texture()->GetPixel32(x, y); }
  // Only an exact match counts: a pixel in another colour, or red with a different alpha, is left
  // out. Tests that change the pen read the pixel directly instead.
  int Painted() const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += Px(x, y) == kRed;
    return n;
  }
  // Painted pixels' bounding box: x0, y0, x1, y1 (x1 < x0 when none).
  std::vector<int> Box() const {
    // The box starts inside out, so the first painted pixel sets all four sides. With no paint it
    // comes back as {w, h, -1, -1}, the value the off-canvas cases expect.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Px(x, y) == kRed) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    return {x0, y0, x1, y1};
  }
  // The screen point of canvas pixel (x, y).
  Vec2 ScreenOfPixel(float x, float y) const {
    // The canvas is centred on its transform, so pixel (180, 180) is the local origin and, at 100
    // pixels a unit, (180, 90) is (0, -0.9). Coordinates outside the picture work too, which is
    // how the tests put the finger off the canvas.
    const float ppu = canvas->drawable_sprite()->pixelsPerUnit;
    Vec3 world = canvas->transform().TransformPoint(Vec3((x - w / 2.0f) / ppu, (y - h / 2.0f) / ppu, 0));
    Vec3 s = engine::Camera::main(app->world())->WorldToScreenPoint(world);
    return Vec2(s.x, s.y);
  }
  bool SoundOn() const { return canvas->audSrc && canvas->audSrc->isPlaying(); }
  engine::GameObject* Pattern(int i) const { return canvas->tilesParent[size_t(i)].get(); }
  engine::GameObject* Grid(int i) const { return handler->grids[size_t(i)].get(); }
  engine::ui::Button* ButtonOf(const engine::Ref<engine::GameObject>& obj) const {
    return obj ? obj->GetComponentInChildren<engine::ui::Button>(true) : nullptr;
  }

  std::unique_ptr<engine::App> app;
  Drawable* canvas = nullptr;
  TileBtnHandler* handler = nullptr;
  int w = 0, h = 0;
};

// A pen of width 3 reaches 3 pixels either side of its centre, so a whole stamp is 7 x 7 = 49. At
// x = 1 only columns 0 to 4 remain, 5 x 7 = 35, and at the corner 4 x 4 = 16. A centre at -4
// reaches no further than -1, so it must paint nothing and must not wrap onto the neighbouring
// row.
TEST_F(TileScene, StampsArePenSquaresClippedAtEveryEdge) {
  ASSERT_EQ(w, 360);
  ASSERT_EQ(h, 360);
  struct Case {
    const char* what;
    Vec2 centre;
    int count;
    std::vector<int> box;  // x0, y0, x1, y1
  } cases[] = {
      {"inside", {100, 100}, 49, {97, 97, 103, 103}},
      {"centre at x = 1", {1, 50}, 35, {0, 47, 4, 53}},
      {"on the top row", {50, float(h - 1)}, 28, {47, h - 4, 53, h - 1}},
      {"on the right column", {float(w - 1), 50}, 28, {w - 4, 47, w - 1, 53}},
      {"corner (0, 0)", {0, 0}, 16, {0, 0, 3, 3}},
      {"past the left", {-4, 50}, 0, {w, h, -1, -1}},
      {"past the right", {float(w + 3), 50}, 0, {w, h, -1, -1}},
      {"past the bottom", {50, -4}, 0, {w, h, -1, -1}},
      {"past the top", {50, float(h + 3)}, 0, {w, h, -1, -1}},
      {"far away", {-100000, 100000}, 0, {w, h, -1, -1}},
  };
  for (const Case& c : cases) {
    // Blanking the canvas first keeps one case's pixels out of the next case's count and box.
    canvas->ResetCanvas();
    canvas->MarkPixelsToColour(c.centre, 3, Color(1, 0, 0, 1));
    canvas->ApplyMarkedPixelChanges();
    EXPECT_EQ(Painted(), c.count) << c.what;
    EXPECT_EQ(Box(), c.box) << c.what;
  }
}

TEST_F(TileScene, AStrokeBetweenTwoPixelsPaintsTheWholeBandSevenHigh) {
  // The centres run from x = 10 to 20 and the pen adds 3 at each end, giving columns 7 to 23 (17)
  // and rows 7 to 13 (7).
  canvas->ColourBetween(Vec2(10, 10), Vec2(20, 10), 3, Color(1, 0, 0, 1));
  canvas->ApplyMarkedPixelChanges();
  EXPECT_EQ(Painted(), 17 * 7);
  EXPECT_EQ(Box(), (std::vector<int>{7, 7, 23, 13}));
  canvas->ResetCanvas();
  // A stroke whose ends coincide has no direction to step along, yet it must still leave one full
  // stamp of 49 pixels.
  canvas->ColourBetween(Vec2(30, 30), Vec2(30, 30), 3, Color(1, 0, 0, 1));  // no length: one stamp
  canvas->ApplyMarkedPixelChanges();
  EXPECT_EQ(Painted(), 49);
}

TEST_F(TileScene, OnlyTheStampedRectangleIsMarkedForUpload) {
  // Loading the scene may have left a dirty range behind. Clearing it first means the bounds read
  // below come from this one stamp.
  canvas->drawable_texture()->ClearDirty();
  canvas->MarkPixelsToColour(Vec2(200, 120), 3, Color(1, 0, 0, 1));
  canvas->ApplyMarkedPixelChanges();
  const engine::TexturePtr& t = canvas->drawable_texture();
  // The plain pair holds rows and the X pair holds columns: 120 - 3 and 120 + 3 give 117 and 123,
  // while 200 - 3 and 200 + 3 give 197 and 203. A wider range would still look right on screen but
  // would upload more than was painted.
  EXPECT_EQ(t->dirtyMin(), 117);
  EXPECT_EQ(t->dirtyMax(), 123);
  EXPECT_EQ(t->dirtyXMin(), 197);
  EXPECT_EQ(t->dirtyXMax(), 203);
}

TEST_F(TileScene, ATapPaintsOneSquareWhereTheFingerIsAndShowsThePattern) {
  const Vec2 p = ScreenOfPixel(180, 90);
  EXPECT_FALSE(Pattern(0)->activeSelf());
  app->scripted().Press(p);
  // Scripted input is read when a frame runs, so the press gets a frame of its own before the
  // release. Setting both without a frame between them would not exercise the held state that
  // starts the sound.
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(SoundOn());
  app->scripted().Release(p);
  app->Frames(2);
  EXPECT_FALSE(SoundOn());
  EXPECT_EQ(Painted(), 49);
  std::vector<int> b = Box();
  // The stamp's low corner should be 180 - 3 = 177 and 90 - 3 = 87. One pixel of slack covers
  // rounding on the way from pixel to screen and back; the count of 49 stays exact.
  EXPECT_NEAR(b[0], 177, 1);
  EXPECT_NEAR(b[1], 87, 1);
  EXPECT_TRUE(Pattern(0)->activeSelf()) << "the first stroke shows the grid size's pattern";
  EXPECT_EQ(canvas->previous_drag_position(), Vec2(0.0f)) << "a release forgets the last stamp";
}

TEST_F(TileScene, AFastDragIsOneContinuousLine) {
  app->scripted().Press(ScreenOfPixel(40, 200));
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Move(ScreenOfPixel(300, 200));  // 260 pixels in one frame
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Release(ScreenOfPixel(300, 200));
  app->Frames(2);
  // Stamps at the two ends alone would cover about columns 37 to 43 and 297 to 303. Sampling every
  // fourth column between them therefore fails unless the two frames' positions were joined.
  for (int x = 42; x <= 298; x += 4) EXPECT_EQ(Px(x, 200), kRed) << "gap at x = " << x;
}

TEST_F(TileScene, ADragThatStartsOffTheCanvasNeverPaints) {
  const Vec2 off = ScreenOfPixel(-120, 180);
  app->scripted().Press(off);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_FALSE(SoundOn()) << "the sound stops once the drag is known to be off the canvas";
  // These points are all on the canvas, but the press was 120 pixels left of it. Where the drag
  // began decides the matter until the release, so passing over the canvas later must not begin a
  // stroke.
  for (float x : {40.0f, 120.0f, 200.0f}) {
    app->scripted().Move(ScreenOfPixel(x, 180));
    app->Frame(engine::App::kScriptFrame);
  }
  app->scripted().Release(ScreenOfPixel(200, 180));
  app->Frames(2);
  EXPECT_EQ(Painted(), 0);
}

TEST_F(TileScene, LeavingTheCanvasRestartsTheLineWhereTheFingerComesBack) {
  app->scripted().Press(ScreenOfPixel(60, 100));
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Move(ScreenOfPixel(-60, 100));
  app->Frame(engine::App::kScriptFrame);
  // The zero vector marks that there is no previous stamp. Once it is back to zero, the next point
  // on the canvas starts a new line instead of joining to the old one.
  EXPECT_EQ(canvas->previous_drag_position(), Vec2(0.0f));
  app->scripted().Move(ScreenOfPixel(60, 250));
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Release(ScreenOfPixel(60, 250));
  app->Frames(2);
  // Each visit leaves 49 pixels, and the stamps are 150 rows apart, so they cannot overlap. A line
  // joining them would push the count far above 98.
  EXPECT_EQ(Painted(), 98) << "two separate stamps, nothing joined across the outside";
}

TEST_F(TileScene, WhileThePaletteIsOpenTouchesPaintNothingAndPlayNoSound) {
  // The same call opens the palette and, made again further down, closes it. A frame runs after
  // each call before the canvas's UIOpen is checked.
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(1);
  EXPECT_TRUE(canvas->UIOpen);
  auto* picker = handler->colorPalette->GetComponent<engine::ui::ColorPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(handler->colorPalette->activeSelf());
  EXPECT_EQ(picker->title(), "Choose the cube's color!");
  const Vec2 p = ScreenOfPixel(180, 330);
  app->scripted().Press(p);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_FALSE(SoundOn());
  app->scripted().Release(p);
  app->Frames(2);
  EXPECT_EQ(Painted(), 0);
  // Picking writes the static pen colour straight away, even though touches on the canvas are
  // still blocked while the palette is open.
  picker->Pick(Color(0.1f, 0.8f, 0.3f, 1.0f));
  EXPECT_NEAR(Drawable::Pen_Colour.g, 0.8f, 1e-4f);
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(1);
  EXPECT_FALSE(canvas->UIOpen);
  EXPECT_FALSE(handler->colorPalette->activeSelf());
  app->scripted().Press(p);
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Release(p);
  app->Frames(2);
  // The pen is no longer red, so Painted would miss this stroke. The pixel is compared with the
  // packed form of the picked colour instead.
  EXPECT_EQ(canvas->drawable_texture()->GetPixel32(180, 330), engine::PackRGBA8(Color(0.1f, 0.8f, 0.3f, 1.0f)));
}

TEST_F(TileScene, TheNextSizeButtonStepsThreeFourFiveTwo) {
  ASSERT_EQ(handler->grids.size(), 4u);
  EXPECT_EQ(handler->tileNumText->text(), "2");
  engine::ui::Button* next = ButtonOf(handler->nextSizeBtn);
  ASSERT_NE(next, nullptr);
  // Index 0 to 3 stands for 2 to 5 cells a side, so the label is the index plus 2. The fourth
  // click takes index 3 back to 0 and the label back to 2.
  const char* want[] = {"3", "4", "5", "2"};
  for (int i = 0; i < 4; ++i) {
    next->Click();
    EXPECT_EQ(handler->tileNumText->text(), want[i]);
    EXPECT_EQ(TileBtnHandler::gridIndex, (i + 1) % 4);
    // The next-size button shows the new size's pattern at once and leaves just one active, unlike
    // the direct size buttons, which hide the patterns until a stroke is made.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Pattern(k)->activeSelf(), k == TileBtnHandler::gridIndex) << k;
  }
}

TEST_F(TileScene, ChoosingASizeShowsItsGridClearsTheCanvasAndTheFirstStrokeShowsItsPattern) {
  // Paint and a visible pattern are put in place first, so the checks after the click show that
  // choosing a size really clears both.
  canvas->MarkPixelsToColour(Vec2(50, 50), 3, Color(1, 0, 0, 1));
  canvas->ApplyMarkedPixelChanges();
  Pattern(0)->SetActive(true);
  // Entry 2 of the size buttons is the 4 x 4 grid: the index becomes 2 and the label 4.
  ButtonOf(handler->sizeBtns[2])->Click();
  EXPECT_EQ(TileBtnHandler::gridIndex, 2);
  EXPECT_EQ(handler->tileNumText->text(), "4");
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Grid(k)->activeSelf(), k == 2) << k;
    EXPECT_FALSE(Pattern(k)->activeSelf()) << k;
  }
  EXPECT_EQ(Painted(), 0);
  const Vec2 p = ScreenOfPixel(100, 100);
  app->scripted().Press(p);
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Release(p);
  app->Frames(2);
  // The stroke brings up the pattern for the current index. Pattern 0, shown before the size was
  // changed, must stay hidden.
  EXPECT_TRUE(Pattern(2)->activeSelf());
  EXPECT_FALSE(Pattern(0)->activeSelf());
  // Reset: grid 2 and the pattern stay, the canvas is empty.
  ButtonClickScript::OnResetButtonClick();
  // Reset is narrower than choosing a size: it empties the canvas but keeps the index, the grid,
  // the visible pattern and the pen colour.
  EXPECT_EQ(TileBtnHandler::gridIndex, 2);
  EXPECT_TRUE(Grid(2)->activeSelf());
  EXPECT_TRUE(Pattern(2)->activeSelf());
  EXPECT_EQ(Painted(), 0);
  EXPECT_EQ(Drawable::Pen_Colour, Color(1, 0, 0, 1));
}

TEST_F(TileScene, AGridSizeIndexOutOfRangeIsLoggedAndChangesNothing) {
  engine::LogClearRecent();
  // These are one below the first index, one past the last of the four, and a value far outside.
  // The old selection must survive each of them.
  for (int bad : {-1, 4, 1000}) {
    handler->SelectTiles(bad);
    EXPECT_EQ(TileBtnHandler::gridIndex, 0) << bad;
    EXPECT_TRUE(Grid(0)->activeSelf()) << bad;
  }
  EXPECT_NE(engine::LogRecent(16).find("grid size index 1000 is out of range"), std::string::npos);
}

TEST_F(TileScene, ClosingTheCanvasShowsTheFinishedTilesAndHidesItsReset) {
  tilecontrol* tc = canvas->gameObject()->GetComponent<tilecontrol>();
  ASSERT_NE(tc, nullptr);
  // The tests below index tiles[0], so a scene with an empty list has to stop here.
  ASSERT_EQ(tc->tiles.size(), 1u);
  EXPECT_FALSE(tc->tiles[0]->activeSelf());
  ButtonOf(tc->closebutton)->Click();
  // Closing switches off the canvas's own object, but the open button is a separate object, so its
  // listener can still bring the canvas back.
  EXPECT_FALSE(canvas->gameObject()->activeSelf());
  EXPECT_TRUE(tc->tiles[0]->activeSelf());
  EXPECT_FALSE(tc->resetbutton->activeSelf());
  EXPECT_FALSE(tc->closebutton->activeSelf());
  EXPECT_TRUE(tc->openbutton->activeSelf());
  ButtonOf(tc->openbutton)->Click();
  EXPECT_TRUE(canvas->gameObject()->activeSelf());
  EXPECT_FALSE(tc->tiles[0]->activeSelf());
  EXPECT_TRUE(tc->resetbutton->activeSelf());
  // The scene's own reset button blanks the canvas too.
  canvas->MarkPixelsToColour(Vec2(50, 50), 3, Color(1, 0, 0, 1));
  canvas->ApplyMarkedPixelChanges();
  // This button reaches the canvas through the TileBtnHandler found in the world, a different
  // route from the shell's reset, so it gets its own check.
  ButtonOf(tc->resetbutton)->Click();
  EXPECT_EQ(Painted(), 0);
}

TEST_F(TileScene, APaintedCanvasLeavesTheSharedSpriteBlank) {
  canvas->MarkPixelsToColour(Vec2(50, 50), 3, Color(1, 0, 0, 1));
  canvas->ApplyMarkedPixelChanges();
  const engine::Sprite* shared = engine::SpriteById(engine::FindSprite("tile_canvas"));
  ASSERT_NE(shared, nullptr);
  // The canvas must paint on a texture of its own. If it wrote to the sprite's texture, the
  // strokes would show wherever else that sprite is used.
  EXPECT_NE(shared->texture, canvas->drawable_texture());
  // Red is in the lowest byte and alpha in the highest, so shifting by 24 leaves the alpha; 0
  // means clear.
  EXPECT_EQ(shared->texture->GetPixel32(50, 50) >> 24, 0u) << "the generated sprite stays clear";
}

// Some shapes are very close: 1080 / 2340 is about 0.4615 and 1242 / 2688 about 0.4621, yet they
// expect different heights and sizes. A looser match on the aspect would mix them up. A shape with
// no entry, or a zero size, returns false.
TEST(TileCamera, TheCameraIsFittedFromTheAspectTable) {
  struct Case {
    int w, h;
    bool fitted;
    float y, size;
  } cases[] = {
      {1080, 1920, true, 0.0f, 4.55f},   {1080, 2340, true, -0.5f, 5.12f}, {1242, 2688, true, -1.0f, 5.65f},
      {1536, 2048, true, -0.5f, 3.45f},  {1080, 1800, true, 0.05f, 4.22f}, {1440, 2960, true, -0.69f, 5.29f},
      {1080, 2160, true, -0.55f, 5.15f}, {1080, 2400, false, 0, 0},        {0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects 99, so a call that returns true without writing both outputs fails the
    // comparison.
    float y = 99, size = 99;
    EXPECT_EQ(TileBtnHandler::CameraFit(c.w, c.h, y, size), c.fitted) << c.w << "x" << c.h;
    if (c.fitted) {
      EXPECT_FLOAT_EQ(y, c.y) << c.w << "x" << c.h;
      EXPECT_FLOAT_EQ(size, c.size) << c.w << "x" << c.h;
    }
  }
}

TEST(TileSettings, ThePenOperationsSetColourWidthAndAlpha) {
  DrawingSettings s;
  Drawable::Pen_Colour = Color(1, 0, 0, 1);
  // Alpha is kept apart from the choice of colour: the 0.25 set here is still there after
  // SetMarkerBlue replaces red, green and blue.
  s.SetTransparency(0.25f);
  EXPECT_EQ(Drawable::Pen_Colour.a, 0.25f);
  s.SetMarkerBlue();
  EXPECT_EQ(Drawable::Pen_Colour, Color(0, 0, 1, 0.25f));
  // The width is cut down to a whole number, not rounded, so 5.9 gives 5. Below zero it stops at
  // 0.
  s.SetMarkerWidth(5.9f);
  EXPECT_EQ(Drawable::Pen_Width, 5);
  s.SetMarkerWidth(-3);
  EXPECT_EQ(Drawable::Pen_Width, 0) << "a negative width would paint nothing at all";
  // The eraser sets all four channels to opaque white, dropping the earlier alpha of 0.25; the
  // partial one is the same white at half alpha.
  s.SetEraser();
  EXPECT_EQ(Drawable::Pen_Colour, Color(1, 1, 1, 1));
  s.PartialSetEraser();
  EXPECT_EQ(Drawable::Pen_Colour, Color(1, 1, 1, 0.5f));
  // The pen is static, so it is put back to the fixture's values before other tests run in this
  // process.
  Drawable::Pen_Colour = Color(1, 0, 0, 1);
  Drawable::Pen_Width = 3;
}

TEST(TileBadInput, ACanvasWithoutSpriteOrColliderIsLoggedAndPaintsNothing) {
  auto app = toytest::MakeApp({.seed = 4});
  engine::LogClearRecent();
  // The scene holds a Drawable with no sprite and a TileBtnHandler with no fields set. Both must
  // log what they lack and carry on, so that one bad scene does not stop the app.
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Bare", R"({"objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "orthographic": true}]},
      {"name": "Canvas", "components": [{"type": "Drawable"}]},
      {"name": "Handler", "components": [{"type": "TileBtnHandler"}]}]})"));
  app->Frames(2);
  const std::string log = engine::LogRecent(64);
  EXPECT_NE(log.find("'Canvas': no sprite with a texture to paint on"), std::string::npos) << log;
  EXPECT_NE(log.find("field 'grids' is empty"), std::string::npos) << log;
  Drawable* d = Drawable::instance.get();
  ASSERT_NE(d, nullptr);
  // With no texture to paint on, the direct calls, both shell hooks and a real press must each
  // return without touching one. Reaching the last check, with the texture still null, is the
  // result wanted.
  d->PenBrush(Vec2(0, 0));
  d->MarkPixelsToColour(Vec2(3, 3), 3, Color(1, 0, 0, 1));
  d->ApplyMarkedPixelChanges();
  ButtonClickScript::OnResetButtonClick();
  ButtonClickScript::OnAbstractButtonClick();
  app->scripted().Press(Vec2(540, 960));
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Release(Vec2(540, 960));
  app->Frames(2);
  EXPECT_EQ(d->drawable_texture(), nullptr);
}

// A missing object or transform gives an empty rectangle. For the controls checked below, the
// minimum width then turns a wrong path into a failure.
engine::ui::Rect RectOf(engine::App& app, const char* path) {
  engine::GameObject* obj = app.world().Find(path);
  auto* rt = obj ? obj->GetComponent<engine::ui::RectTransform>() : nullptr;
  return rt ? rt->ScreenRect() : engine::ui::Rect{};
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: one spanning x
// 0 to 100 and one spanning 100 to 200 are clear of each other.
bool Overlap(const engine::ui::Rect& a, const engine::ui::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(TileFromSelection, CanvasAndControlsAreOnScreenClearOfTheOverlayAndBannerOnThreeShapes) {
  // The aspects are about 0.46, 0.56 and 0.75. Only the last passes tilecontrol's kWideAspect of
  // 0.7, so it is the one that tests the moved size panel and buttons.
  struct Shape {
    int w, h;
  } shapes[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    auto app = toytest::MakeApp({.seed = 4, .width = s.w, .height = s.h, .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, "TileDrawing_Scene_1"));
    app->Frames(3);
    engine::ui::Rect banner = RectOf(*app, "AdBanner");
    // Without an active banner, a strip one tenth of the screen high is kept free in its place,
    // 192 pixels on a 1920 screen.
    if (!toytest::ActiveInGame(*app, "AdBanner")) banner = {0, 0, float(s.w), 0.1f * float(s.h)};
    const char* overlay[] = {"Overlay/UI_Btns/backBtn", "Overlay/UI_Btns/resetBtn", "Overlay/UI_Btns/abstractBtn",
                             "Overlay/UI_Btns/muteImage", "Overlay/UI_Btns/vibrateImage"};
    // The canvas on screen.
    Drawable* d = Drawable::instance.get();
    ASSERT_NE(d, nullptr);
    engine::Camera* cam = engine::Camera::main(app->world());
    // The canvas is square, so half its width serves for both axes: 3.6 units gives 1.8.
    // Projecting two opposite corners then gives its rectangle in screen pixels.
    const float half = d->drawable_sprite()->worldSize().x * 0.5f;
    const Vec3 lo = cam->WorldToScreenPoint(d->transform().position() - Vec3(half, half, 0));
    const Vec3 hi = cam->WorldToScreenPoint(d->transform().position() + Vec3(half, half, 0));
    const engine::ui::Rect canvasRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    std::vector<std::pair<const char*, engine::ui::Rect>> parts = {
        {"canvas", canvasRect},
        {"tileNumSelection", RectOf(*app, "Canvas/tileNumSelection")},
        {"closebutton", RectOf(*app, "Canvas/closebutton")},
        {"resetbutton", RectOf(*app, "Canvas/resetbutton")}};
    for (auto& [name, r] : parts) {
      EXPECT_GT(r.width, 100.0f) << name;
      EXPECT_GE(r.x, 0.0f) << name;
      EXPECT_LE(r.x + r.width, float(s.w)) << name;
      EXPECT_LE(r.y + r.height, float(s.h)) << name;
      EXPECT_FALSE(Overlap(r, banner)) << name << " under the banner";
      for (const char* o : overlay) EXPECT_FALSE(Overlap(r, RectOf(*app, o))) << name << " under " << o;
    }
    // The numbers follow the order of parts: 1 is the size panel and 2 the close button.
    // Reordering that list means changing these lines.
    EXPECT_FALSE(Overlap(canvasRect, parts[1].second)) << "the size panel covers the canvas";
    EXPECT_FALSE(Overlap(canvasRect, parts[2].second)) << "the view button covers the canvas";
    // The white tile round the canvas (3.84 units across) is clear of the controls too.
    const float card = 1.92f;
    const Vec3 clo = cam->WorldToScreenPoint(d->transform().position() - Vec3(card, card, 0));
    const Vec3 chi = cam->WorldToScreenPoint(d->transform().position() + Vec3(card, card, 0));
    const engine::ui::Rect cardRect{clo.x, clo.y, chi.x - clo.x, chi.y - clo.y};
    // Counting starts at 1 because entry 0 is the canvas, which lies inside the card and would
    // count as an overlap.
    for (size_t k = 1; k < parts.size(); ++k) EXPECT_FALSE(Overlap(cardRect, parts[k].second)) << parts[k].first;
  }
}

TEST(TileFromSelection, AReturningUserOpensItAndPaintsAsOnTheFirstRun) {
  const auto dir = toytest::FreshDir("tile-returning");
  // Both runs use one data folder, so the second app starts with whatever the first one saved. The
  // folder is removed after the loop.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 4, .dataDir = dir.string(), .acceptTerms = false});
    if (run == 0) {
      ASSERT_TRUE(toytest::OpenFromSelection(*app, "TileDrawing_Scene_1"));
    } else {
      app->Frames(90);
      engine::GameObject* button = app->world().Find("TileDrawing_Scene_1");
      ASSERT_NE(button, nullptr);
      button->GetComponent<ButtonClickScript>()->Tap();
      bool open = false;
      // The wait ends as soon as the scene is active and play has started. The limit of 600
      // frames, 10 s at 1/60 s a frame, turns a hang into a failed check.
      for (int i = 0; i < 600 && !open; ++i) {
        app->Frame(engine::App::kScriptFrame);
        GameManager* gm = GameManager::instance.get();
        open = app->world().scenes().activeScene().name == "TileDrawing_Scene_1" && gm && gm->startPlaying;
      }
      ASSERT_TRUE(open);
    }
    app->Frames(2);
    // The index is static, so it can carry over from an earlier app in the same process; opening
    // the scene has to set it back to 0.
    EXPECT_EQ(TileBtnHandler::gridIndex, 0) << "every visit starts at grid size 2";
    TileBtnHandler* handler = app->world().FindObjectOfType<TileBtnHandler>();
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->tileNumSelection->activeSelf());
    Drawable* d = Drawable::instance.get();
    ASSERT_NE(d, nullptr);
    // The canvas's position is its centre, so a press there lands on pixel (180, 180), which is
    // read back below.
    Vec3 c = engine::Camera::main(app->world())->WorldToScreenPoint(d->transform().position());
    app->scripted().Press(Vec2(c.x, c.y));
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Release(Vec2(c.x, c.y));
    app->Frames(2);
    EXPECT_EQ(d->drawable_texture()->GetPixel32(180, 180), engine::PackRGBA8(Drawable::Pen_Colour));
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    EXPECT_EQ(d->drawable_texture()->GetPixel32(180, 180) >> 24, 0u);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
