// Mandala through its real scene: the whole app on null devices, the fixed 1/60 s clock,
// strokes by the scripted finger, the tools through their buttons and the shell's hooks.
#include <cmath>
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
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/mandala/ButtonClickManager.h"
#include "toys/mandala/MandalaCreator.h"

namespace {

using engine::Color;
using engine::ColorRGBA8;
using engine::Vec2;
using engine::Vec3;

// Compares channel by channel within half an 8-bit step, 0.5 / 255 or about 0.002. Float rounding
// passes, while a colour that is one whole step of 1 / 255 off fails.
void ExpectColor(const Color& got, const Color& want, const char* what) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 0.5f / 255.0f) << what << " channel " << k;
}

// Gives each test its own app with the mandala scene loaded and running. The raw pointers mc and
// tools are taken from the two instances once the scene has run, so they hold only while this app
// and its scene live. A failed ASSERT in SetUp keeps the test body from running, which is why the
// tests use both without checking.
class MandalaScene : public ::testing::Test {
 protected:
  void SetUp() override {
    app = toytest::MakeApp({.seed = 3});
    ASSERT_TRUE(toytest::LoadScene(*app, "Mandala_Scene_1"));
    // Needed before the first frames: without the handover the section button stays inactive, as
    // MandalaStart checks, and several tests below click it.
    toytest::HandOver(true);
    app->Frames(2);
    mc = MandalaCreator::instance.get();
    tools = ButtonClickManager::instance.get();
    ASSERT_NE(mc, nullptr);
    ASSERT_NE(tools, nullptr);
  }
  // The scripted finger works in pixels, so world points are projected through the main camera and
  // the depth is dropped. A scene without a camera can't use this helper.
  Vec2 Screen(Vec3 world) const {
    Vec3 s = engine::Camera::main(app->world())->WorldToScreenPoint(world);
    return Vec2(s.x, s.y);
  }
  // A held stroke through world points: pressed at the first, one frame per point.
  void Stroke(const std::vector<Vec3>& pts) {
    // The list must hold at least one point, since the first is read unchecked. The press itself
    // stores no point in the lines, so n points here leave n - 1 in each line: three give two.
    app->scripted().Press(Screen(pts[0]));
    app->Frame(engine::App::kScriptFrame);
    for (size_t i = 1; i < pts.size(); ++i) {
      app->scripted().Move(Screen(pts[i]));
      app->Frame(engine::App::kScriptFrame);
    }
    // The release repeats the last position, so it brings no new place to draw at. The frames
    // after it let the app handle the release before a test reads the result.
    app->scripted().Release(Screen(pts.back()));
    app->Frames(2);
  }
  // A missing audio source reads as not playing, so a test that expects the sound on fails without
  // one instead of crashing.
  bool DrawingSoundOn() const { return mc->audSrc && mc->audSrc->isPlaying(); }
  engine::ui::Button* ButtonOf(engine::GameObject* obj) const {
    return obj ? obj->GetComponentInChildren<engine::ui::Button>(true) : nullptr;
  }
  Vec2 CentreOf(engine::GameObject* obj) const {
    return obj->GetComponent<engine::ui::RectTransform>()->ScreenRect().center();
  }

  std::unique_ptr<engine::App> app;
  MandalaCreator* mc = nullptr;
  ButtonClickManager* tools = nullptr;
};

// Turns run counter-clockwise and start at one whole step, not at zero: i = 0 turns by 60 degrees
// to (0.5, 0.866), and i = 5 turns by 360 and lands back on (1, 0).
TEST(MandalaRotation, SixSectionsTurnAPointBySixtyDegreeSteps) {
  const Vec3 want[6] = {{0.5f, 0.866f, 0},   {-0.5f, 0.866f, 0}, {-1, 0, 0},
                        {-0.5f, -0.866f, 0}, {0.5f, -0.866f, 0}, {1, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    Vec3 got = MandalaCreator::RotatePointAroundPivot(Vec3(1, 0, 0), Vec3(0), Vec3(0, 0, 60.0f * float(i + 1)));
    EXPECT_NEAR(got.x, want[i].x, 1e-3f) << i;
    EXPECT_NEAR(got.y, want[i].y, 1e-3f) << i;
  }
  // Round a pivot other than the origin.
  Vec3 p = MandalaCreator::RotatePointAroundPivot(Vec3(2, 1, 0), Vec3(1, 1, 0), Vec3(0, 0, 90));
  // Relative to the pivot, (2, 1) is (1, 0). A quarter turn makes that (0, 1), and adding the
  // pivot back gives (1, 2).
  EXPECT_NEAR(p.x, 1.0f, 1e-4f);
  EXPECT_NEAR(p.y, 2.0f, 1e-4f);
}

TEST_F(MandalaScene, WithSixSectionsOnePointGoesToTheSixLinesInTheirTurnedPlaces) {
  // Setting the field alone changes how many lines the next stroke makes; the section marks are
  // not rebuilt by it, and this test doesn't look at them.
  mc->MarkCount = 6;
  Stroke({{2, 0, 0}, {1, 0, 0}, {1, 0.5f, 0}});
  ASSERT_EQ(mc->lines().size(), 6u);
  const Vec2 want[6] = {{0.5f, 0.866f}, {-0.5f, 0.866f}, {-1, 0}, {-0.5f, -0.866f}, {0.5f, -0.866f}, {1, 0}};
  // The press at (2, 0) is not stored, so point 0 of each line is the first move, (1, 0), turned
  // by 60 * (i + 1) degrees. The tolerance of 0.02 is wider than in the pure rotation test because
  // the point has gone to pixels and back.
  for (size_t i = 0; i < 6; ++i) {
    const Mandala::Line& l = mc->lines()[i];
    ASSERT_EQ(l.GetPointsCount(), 2) << i;
    EXPECT_NEAR(l.points()[0].x, want[i].x, 0.02f) << i;
    EXPECT_NEAR(l.points()[0].y, want[i].y, 0.02f) << i;
    EXPECT_EQ(l.points()[0].z, 0.0f);
    EXPECT_EQ(l.renderer()->positionCount(), 2);
    EXPECT_EQ(l.GetParent()->parent(), mc->collector()) << "lines hang under the collector";
  }
}

// Covers the shortest strokes. The press stores nothing, so a tap has no points, one move has a
// single point and two moves have two. Lines with fewer than two points must not outlive the
// release; with two, all 18 copies stay.
TEST_F(MandalaScene, ShortStrokesLeaveNothingAndTwoSamplesStay) {
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    size_t lines;
  } cases[] = {
      {"a still tap", {{1, 1, 0}}, 0},
      {"one move", {{1, 1, 0}, {1.5f, 1, 0}}, 0},
      {"two moves", {{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}}, 18},
  };
  for (const Case& c : cases) {
    // Clears the lines of the case before. The frame that follows gives objects marked for
    // destruction time to go, since the check below counts the collector's real children as well
    // as the list.
    mc->ResetButton();
    app->Frames(1);
    Stroke(c.points);
    EXPECT_EQ(mc->lines().size(), c.lines) << c.what;
    size_t lineObjects = mc->collector()->children().size() - 1;  // child 0 is "Marks"
    EXPECT_EQ(lineObjects, c.lines) << c.what;
    EXPECT_FALSE(DrawingSoundOn()) << c.what;
    // After each stroke the remembered position must be back at its resting value. Its z of -2
    // sets it apart from drawn points, which lie at z = 0.
    EXPECT_EQ(mc->lastMousePos(), Vec3(0, 0, -2)) << c.what;
  }
}

TEST_F(MandalaScene, TheDrawingSoundPlaysWhileTheFingerIsDown) {
  app->scripted().Press(Screen(Vec3(1, 1, 0)));
  app->Frame(engine::App::kScriptFrame);
  // One frame after the press is enough: the sound doesn't wait for a move or for a line that will
  // stay.
  EXPECT_TRUE(DrawingSoundOn());
  app->scripted().Release(Screen(Vec3(1, 1, 0)));
  app->Frames(2);
  EXPECT_FALSE(DrawingSoundOn());
}

// A press that begins on a button belongs to the UI for its whole drag (the app's rule for
// every toy): it makes no group and its moves add nothing, on or off the button.
TEST_F(MandalaScene, APressOverTheToolsMakesNoGroupAndItsDragDrawsNothing) {
  // A finished stroke comes first, so there is something the later drag could wrongly extend. Both
  // the line count and the last line's two points must come through unchanged.
  Stroke({{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}});
  ASSERT_EQ(mc->lines().size(), 18u);
  engine::GameObject* bg = app->world().Find("Canvas/backgroundBtn");
  ASSERT_NE(bg, nullptr);
  app->scripted().Press(CentreOf(bg));
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(mc->lines().size(), 18u) << "no new group";
  EXPECT_FALSE(DrawingSoundOn());
  // The finger leaves the button for the open drawing area. Where the press began decides who owns
  // the drag, so this move still must add no point.
  app->scripted().Move(Screen(Vec3(0.5f, -1, 0)));
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(mc->lines().back().GetPointsCount(), 2) << "the last stroke is left alone";
  app->scripted().Release(Screen(Vec3(0.5f, -1, 0)));
  app->Frames(2);
  EXPECT_EQ(mc->lines().size(), 18u);
}

// With 18 sections the step is 360 / 18 = 20 degrees, so ray 0 ends at (20, 0) and ray 9 at (-20,
// 0). The test also pins the object layout that other tests count on: the first child of the
// collector holds all the marks.
TEST_F(MandalaScene, EighteenSectionRaysOfLengthTwentyEveryTwentyDegreesInAThirdOfTheAlpha) {
  ASSERT_EQ(mc->marks().size(), 18u);
  engine::GameObject* collector = mc->collector();
  ASSERT_NE(collector, nullptr);
  EXPECT_EQ(collector->name(), "Lines");
  ASSERT_FALSE(collector->children().empty());
  EXPECT_EQ(collector->children()[0]->name(), "Marks");
  EXPECT_EQ(collector->children()[0]->children().size(), 18u);
  const Color c = mc->myColor;
  for (size_t k = 0; k < 18; ++k) {
    const Mandala::Mark& m = mc->marks()[k];
    ASSERT_EQ(m.points().size(), 2u);
    EXPECT_EQ(m.points()[0], Vec3(0.0f));
    const float a = float(k) * 20.0f * engine::kDeg2Rad;
    EXPECT_NEAR(m.points()[1].x, 20.0f * std::cos(a), 1e-3f) << k;
    EXPECT_NEAR(m.points()[1].y, 20.0f * std::sin(a), 1e-3f) << k;
    engine::LineRenderer* lr = m.renderer();
    EXPECT_NEAR(lr->startColor.a, c.a / 3.0f, 1e-5f);
    EXPECT_NEAR(lr->material()->color().a, c.a / 3.0f, 1e-5f);
    EXPECT_EQ(lr->startWidth, mc->lineProperties.width);
  }
}

TEST_F(MandalaScene, TheSectionButtonStepsTheCountClearsTheDrawingAndKeepsTheStrokeColour) {
  Stroke({{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}});
  const Color stroke = mc->lineProperties.color;
  engine::ui::Button* section = ButtonOf(tools->sectionBtn.get());
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(tools->sectionBtn->activeSelf());
  // The scene starts at 18, and a count of 12 or more goes back to 6; below that each click adds
  // 2. The last entry checks the wrap from 12.
  const int want[] = {6, 8, 10, 12, 6};
  for (int n : want) {
    section->Click();
    app->Frames(1);
    EXPECT_EQ(mc->MarkCount, n);
    EXPECT_EQ(mc->marks().size(), size_t(n));
    EXPECT_TRUE(mc->lines().empty());
    // The collector is asked for again on every turn instead of being kept in a local, so the
    // check holds whether clearing reuses the object or replaces it.
    ASSERT_NE(mc->collector(), nullptr);
    EXPECT_EQ(mc->collector()->children().size(), 1u) << "only the new section lines";
    EXPECT_EQ(tools->sectionText->text(), std::to_string(n));
  }
  ExpectColor(mc->lineProperties.color, stroke, "stroke colour");
  ExpectColor(mc->myColor, ColorRGBA8(255, 255, 255, 125), "section colour on black");
  // The section alpha is 125 / 255, about 0.49, and a mark shows a third of it, about 0.163.
  EXPECT_NEAR(mc->marks()[0].renderer()->startColor.a, 125.0f / 255.0f / 3.0f, 1e-4f);
}

TEST_F(MandalaScene, TheSectionButtonStopsAPlayingDrawingSound) {
  // The sound is started directly, with no finger down, and no frame runs before the last check.
  // The click itself therefore has to stop it.
  mc->audSrc->Play();
  ASSERT_TRUE(DrawingSoundOn());
  ButtonOf(tools->sectionBtn.get())->Click();
  EXPECT_FALSE(DrawingSoundOn());
}

// A switch turns each of R, G and B into 255 minus itself and makes the stroke opaque: (20, 100,
// 200, 60) becomes (235, 155, 55, 255). The section tint follows the new background, white on
// black or black on white, at alpha 125. Here the marks' materials carry that alpha whole, while a
// newly built mark carries a third of it.
TEST_F(MandalaScene, BackgroundSwitchesComplementColoursAndSetTheSectionTint) {
  struct Case {
    const char* what;
    bool startBlack;
    Color stroke, wantStroke, wantBackground, wantMarks;
  } cases[] = {
      {"red on white", false, ColorRGBA8(255, 0, 0, 255), ColorRGBA8(0, 255, 255, 255), ColorRGBA8(0, 0, 0, 255),
       ColorRGBA8(255, 255, 255, 125)},
      {"alpha 125 on black", true, ColorRGBA8(255, 255, 255, 125), ColorRGBA8(0, 0, 0, 255),
       ColorRGBA8(255, 255, 255, 255), ColorRGBA8(0, 0, 0, 125)},
      {"a mix on white", false, ColorRGBA8(20, 100, 200, 60), ColorRGBA8(235, 155, 55, 255), ColorRGBA8(0, 0, 0, 255),
       ColorRGBA8(255, 255, 255, 125)},
  };
  for (const Case& c : cases) {
    tools->isBlack = c.startBlack;
    mc->lineProperties.color = c.stroke;
    mc->ResetButton();
    // The reset has just put the stroke colour back to the background's default, so the case's
    // colour must be set again before drawing. The flag is set ahead of the reset because that
    // default depends on it.
    mc->lineProperties.color = c.stroke;
    Stroke({{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}});
    ButtonOf(tools->backgroundBtn.get())->Click();
    EXPECT_EQ(tools->isBlack, !c.startBlack) << c.what;
    ExpectColor(mc->lineProperties.color, c.wantStroke, c.what);
    ExpectColor(mc->MainCamera->backgroundColor, c.wantBackground, c.what);
    for (const Mandala::Mark& m : mc->marks()) ExpectColor(m.renderer()->material()->color(), c.wantMarks, c.what);
    for (const Mandala::Line& l : mc->lines()) {
      // Lines already drawn change through their material's tint alone.
      ExpectColor(l.renderer()->material()->color(), c.wantStroke, c.what);
      ExpectColor(l.renderer()->startColor, c.stroke, "vertex colours stay");
    }
    // Back again: R, G and B return, alpha stays opaque.
    ButtonOf(tools->backgroundBtn.get())->Click();
    // The second switch undoes the first for colour, as 255 - 235 is 20 again. The alpha of 60 is
    // lost at the first switch, so 255 is expected from then on.
    Color back = c.stroke;
    back.a = 1.0f;
    ExpectColor(mc->lineProperties.color, back, c.what);
  }
}

TEST_F(MandalaScene, ResetClearsStrokesKeepsSectionsAndUsesTheBackgroundsDefault) {
  struct Case {
    bool black;
    Color want;
  } cases[] = {{true, ColorRGBA8(255, 255, 255, 125)}, {false, ColorRGBA8(0, 0, 0, 255)}};
  for (const Case& c : cases) {
    // Only the flag changes here, without a background switch, which shows that the reset picks
    // its default from the flag: white at alpha 125 on black, opaque black otherwise.
    tools->isBlack = c.black;
    Stroke({{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}});
    mc->audSrc->Play();
    // Remembered because a reset must leave the drawing order alone; it neither raises it nor
    // starts it over.
    const int order = mc->orderInLayer;
    ButtonClickScript::OnResetButtonClick();
    app->Frames(1);
    EXPECT_TRUE(mc->lines().empty());
    EXPECT_EQ(mc->collector()->children().size(), 1u);
    EXPECT_EQ(mc->marks().size(), 18u);
    EXPECT_EQ(mc->MarkCount, 18);
    EXPECT_EQ(mc->orderInLayer, order);
    EXPECT_FALSE(DrawingSoundOn());
    ExpectColor(mc->lineProperties.color, c.want, "stroke");
    ExpectColor(mc->myColor, c.want, "section");
    // A stroke after the reset shows that the default reaches new lines as well as the stored
    // properties.
    Stroke({{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}});
    ASSERT_EQ(mc->lines().size(), 18u);
    ExpectColor(mc->lines()[0].renderer()->material()->color(), c.want, "new stroke");
    ButtonClickScript::OnResetButtonClick();
  }
}

// The same hook opens the palette on its first call and closes it on the second, and the whole
// round raises the order by one. Lines take their sorting order from that count, so a stroke made
// afterwards gets order + 1.
TEST_F(MandalaScene, ThePaletteBlocksDrawingRaisesTheOrderOnceAndItsColourGoesToNewStrokes) {
  const int order = mc->orderInLayer;
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(1);
  EXPECT_TRUE(tools->UIOpen);
  EXPECT_TRUE(tools->colorPalette->activeSelf());
  EXPECT_TRUE(tools->colorInit);
  auto* picker = tools->colorPalette->GetComponent<engine::ui::ColorPicker>();
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->title(), "Choose the cube's color!");
  EXPECT_TRUE(picker->picking());
  // Touches on the drawing area (away from the window) neither draw nor end strokes.
  Stroke({{0, 5, 0}, {0.5f, 5, 0}, {1, 5.2f, 0}});
  EXPECT_TRUE(mc->lines().empty());
  picker->Pick(Color(0.2f, 0.6f, 1.0f, 1.0f));
  ExpectColor(mc->lineProperties.color, Color(0.2f, 0.6f, 1.0f, 1.0f), "picked");
  // The reset still works meanwhile.
  ButtonClickScript::OnResetButtonClick();
  // The scene starts on black, so the reset gives white at alpha 125 in place of the picked blue,
  // even with the palette open.
  ExpectColor(mc->lineProperties.color, ColorRGBA8(255, 255, 255, 125), "reset while open");
  // A second pick after the reset shows that the picker is still connected, and it is this colour
  // that must survive the closing and reach the new stroke.
  picker->Pick(Color(1.0f, 0.3f, 0.5f, 1.0f));
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(1);
  EXPECT_FALSE(tools->UIOpen);
  EXPECT_FALSE(tools->colorPalette->activeSelf());
  EXPECT_EQ(mc->orderInLayer, order + 1);
  Stroke({{1, 1, 0}, {1.5f, 1, 0}, {2, 1.2f, 0}});
  ASSERT_EQ(mc->lines().size(), 18u);
  EXPECT_EQ(mc->lines()[0].renderer()->sortingOrder, order + 1);
  ExpectColor(mc->lines()[0].renderer()->material()->color(), Color(1.0f, 0.3f, 0.5f, 1.0f), "new stroke");
}

TEST_F(MandalaScene, AColourOutsideZeroToOneIsClamped) {
  // Each channel is limited by itself: 2 drops to 1, -1 rises to 0, 0.5 stays as it is and an
  // alpha of 7 becomes 1.
  tools->SetColor(Color(2.0f, -1.0f, 0.5f, 7.0f));
  ExpectColor(mc->lineProperties.color, Color(1.0f, 0.0f, 0.5f, 1.0f), "clamped");
}

TEST_F(MandalaScene, ALongStrokeStaysOneDrawCallForAllItsCopies) {
  std::vector<Vec3> circle;
  // Steps of 4 degrees from 0 to 360 make 91 positions, the last on top of the first. The press
  // stores none, which leaves 90 points per line.
  for (int i = 0; i <= 90; ++i) {
    float a = float(i) * 4.0f * engine::kDeg2Rad;
    circle.push_back(Vec3(1.5f * std::cos(a), 1.5f * std::sin(a), 0));
  }
  Stroke(circle);
  ASSERT_EQ(mc->lines().size(), 18u);
  EXPECT_EQ(mc->lines()[0].GetPointsCount(), 90);
  // Marks, lines and the UI: the lines do not add a draw per copy.
  EXPECT_LT(engine::RenderSystem::Of(app->world())->stats().drawCalls, 30);
}

// Uses a plain test because the fixture hands over before its first frame. Three frames without
// the handover must leave the button hidden, and one frame with it must show it.
TEST(MandalaStart, TheSectionButtonWaitsForPlay) {
  auto app = toytest::MakeApp({.seed = 3});
  ASSERT_TRUE(toytest::LoadScene(*app, "Mandala_Scene_1"));
  toytest::HandOver(false);
  app->Frames(3);
  ButtonClickManager* tools = ButtonClickManager::instance.get();
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(tools->sectionBtn->activeSelf());
  toytest::HandOver(true);
  app->Frames(1);
  EXPECT_TRUE(tools->sectionBtn->activeSelf());
}

TEST(MandalaBadInput, AMissingCameraAndMaterialAreLoggedAndStrokesDrawNothing) {
  auto app = toytest::MakeApp({.seed = 3});
  // Emptied before the load, so that messages from an earlier test can't satisfy the searches
  // below.
  engine::LogClearRecent();
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Bare", R"({"objects": [
      {"name": "MandalaCreator", "components": [{"type": "MandalaCreator", "MarkCount": 0}]},
      {"name": "ButtonClickManager", "components": [{"type": "ButtonClickManager"}]}]})"));
  app->Frames(2);
  const std::string log = engine::LogRecent(256);
  EXPECT_NE(log.find("'MandalaCreator': field 'MainCamera' is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("'ButtonClickManager': field 'sectionBtn' has no button"), std::string::npos) << log;
  MandalaCreator* mc = MandalaCreator::instance.get();
  ASSERT_NE(mc, nullptr);
  EXPECT_TRUE(mc->marks().empty()) << "no sections with n = 0";
  // Positions are given in pixels directly, because the Screen helper needs the main camera that
  // this scene lacks.
  app->scripted().Press(Vec2(500, 900));
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Move(Vec2(600, 900));
  app->Frame(engine::App::kScriptFrame);
  app->scripted().Release(Vec2(600, 900));
  app->Frames(2);
  EXPECT_TRUE(mc->lines().empty());
  ButtonClickScript::OnAbstractButtonClick();  // no palette: nothing opens, nothing breaks
  ButtonClickScript::OnResetButtonClick();
  ButtonClickManager::instance->ChangeBackground();
  // The count still steps without a camera or buttons: 0 grows to 2, and two marks are built even
  // though no material is set.
  ButtonClickManager::instance->SectionIncrease();
  EXPECT_EQ(mc->MarkCount, 2) << "below 12 the count grows by 2";
  EXPECT_EQ(mc->marks().size(), 2u);
}

}  // namespace

namespace {

// A missing object or one without a RectTransform gives a default rectangle instead of a crash.
// Callers must tell that from a real one, as the width check on the tools does.
engine::ui::Rect RectOf(engine::App& app, const char* path) {
  engine::GameObject* obj = app.world().Find(path);
  if (!obj) return {};
  auto* rt = obj->GetComponent<engine::ui::RectTransform>();
  return rt ? rt->ScreenRect() : engine::ui::Rect{};
}

// The comparisons are strict, so rectangles that only share an edge don't overlap: one from x = 0
// to 100 and one starting at 100 are clear of each other.
bool Overlap(const engine::ui::Rect& a, const engine::ui::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Opens the mandala from a returning user's selection screen (terms stored earlier).
TEST(MandalaFromSelection, TheToolsAreOnScreenClearOfTheOverlayAndBannerOnThreeShapes) {
  struct Shape {
    int w, h;
  } shapes[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    auto app = toytest::MakeApp({.seed = 3, .width = s.w, .height = s.h, .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, "Mandala_Scene_1"));
    app->Frames(3);
    ASSERT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
    // Opened first, so that the palette is active and laid out when its rectangle is read with the
    // two buttons.
    ButtonClickScript::OnAbstractButtonClick();  // the palette window too
    app->Frames(2);
    const engine::ui::Rect screen{0, 0, float(s.w), float(s.h)};
    // The banner's band (as tall as the simulated banner is on these screens, when the test
    // app shows none).
    engine::ui::Rect banner = RectOf(*app, "AdBanner");
    // At 1080 x 2340 the assumed band is 234 pixels high, starting at y = 0 and as wide as the
    // screen.
    if (!toytest::ActiveInGame(*app, "AdBanner")) banner = {0, 0, float(s.w), 0.1f * float(s.h)};
    const char* overlay[] = {"Overlay/UI_Btns/backBtn", "Overlay/UI_Btns/resetBtn", "Overlay/UI_Btns/abstractBtn",
                             "Overlay/UI_Btns/muteImage", "Overlay/UI_Btns/vibrateImage"};
    for (const char* tool : {"Canvas/sectionBtn", "Canvas/backgroundBtn", "Canvas/colorPalette"}) {
      const engine::ui::Rect r = RectOf(*app, tool);
      EXPECT_GT(r.width, 100.0f) << tool;
      EXPECT_GE(r.x, screen.x) << tool;
      EXPECT_LE(r.x + r.width, screen.width) << tool;
      EXPECT_LE(r.y + r.height, screen.height) << tool;
      EXPECT_FALSE(Overlap(r, banner)) << tool << " under the banner";
      for (const char* o : overlay) EXPECT_FALSE(Overlap(r, RectOf(*app, o))) << tool << " under " << o;
    }
  }
}

TEST(MandalaFromSelection, AReturningUserOpensItAndDrawsAsOnTheFirstRun) {
  const auto dir = toytest::FreshDir("mandala-returning");
  // Both runs share one data folder, and each app is destroyed at the end of its turn. The second
  // run can therefore know of the first only through what was stored there.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    auto app = toytest::MakeApp({.seed = 3, .dataDir = dir.string(), .acceptTerms = false});
    ASSERT_TRUE(run == 0 ? toytest::OpenFromSelection(*app, "Mandala_Scene_1")
                         : toytest::OpenAsReturningUser(*app, "Mandala_Scene_1"));
    app->Frames(2);
    MandalaCreator* mc = MandalaCreator::instance.get();
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->MarkCount, 18) << "every visit starts afresh";
    EXPECT_TRUE(ButtonClickManager::instance->sectionBtn->activeSelf());
    const Vec2 c(float(app->world().screen().width) * 0.5f, float(app->world().screen().height) * 0.5f);
    app->scripted().Press(c + Vec2(100, 0));
    app->Frame(engine::App::kScriptFrame);
    // Three moves of 40 pixels store three points, one more than a line needs to stay after the
    // release.
    for (int i = 1; i <= 3; ++i) {
      app->scripted().Move(c + Vec2(100, 40.0f * float(i)));
      app->Frame(engine::App::kScriptFrame);
    }
    app->scripted().Release(c + Vec2(100, 120));
    app->Frames(2);
    EXPECT_EQ(mc->lines().size(), 18u);
    // Goes through the real overlay button instead of calling the hook, so the route from tap to
    // reset is covered too.
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    EXPECT_TRUE(mc->lines().empty());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
