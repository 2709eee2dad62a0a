// [RectTransform] [Canvas] layout, scaling, conversions, scene files and the dump.
#include <map>

#include "engine/assets/SceneManager.h"
#include "engine/ui/tests/UiFixture.h"

namespace engine::ui::test {

using LayoutTest = UiFixture;

// Checks rectangle layout against numbers worked out by hand, from anchors and canvas scaling to
// point conversion and a UI loaded from scene text. Most tests build a small tree, run a frame so
// the layout settles, and then compare rectangles. Two units are in play: rect() and anchored
// positions are in canvas units, while ScreenRect() and position() are in screen pixels, with the
// canvas scale factor between them. Tests that go through several screen sizes restart the world
// for each one. The sink below gathers what components dump, so the scene test can look values up
// by key.
struct RecordingSink final : DumpSink {
  std::map<std::string, std::string> strings;
  // Single numbers are stored here too, as lists of one, so a key written both ways keeps the last
  // write.
  std::map<std::string, std::vector<double>> lists;
  std::map<std::string, bool> flags;
  // The views are copied into owned strings because they need not stay valid after the call.
  void Set(std::string_view k, std::string_view v) override { strings[std::string(k)] = std::string(v); }
  void Set(std::string_view k, double v) override { lists[std::string(k)] = {v}; }
  void Set(std::string_view k, bool v) override { flags[std::string(k)] = v; }
  void Set(std::string_view k, const std::vector<double>& v) override { lists[std::string(k)] = v; }
};

TEST_F(LayoutTest, CornerAnchoredRectanglesLandOnEveryScreen) {
  struct Screen {
    int w, h;
    float match;
  };
  struct Corner {
    const char* name;
    // Used as both anchors and as the pivot, so the rectangle's own corner is what gets pinned to
    // the screen's corner.
    Vec2 anchor;
    // Sign on each axis that turns the shared offset toward the middle of the screen; zero for the
    // centre, which therefore ignores the offset.
    Vec2 inward;
  };
  // The last two differ only in match: 1440 x 3200 scales by 1440 / 1080 = 1.333 by width and by
  // 3200 / 1920 = 1.667 by height.
  const Screen screens[] = {{1080, 1920, 0}, {720, 1280, 0}, {1440, 3200, 0}, {1440, 3200, 1}};
  const Corner corners[] = {{"BottomLeft", {0, 0}, {1, 1}},
                            {"TopLeft", {0, 1}, {1, -1}},
                            {"TopRight", {1, 1}, {-1, -1}},
                            {"BottomRight", {1, 0}, {-1, 1}},
                            {"Centre", {0.5f, 0.5f}, {0, 0}}};
  const Vec2 size(200, 100), offset(40, 60);
  for (const Screen& s : screens) {
    Stop();
    Start(s.w, s.h);
    Canvas* canvas = MakeCanvas("Canvas", 0, s.match);
    std::vector<RectTransform*> rects;
    // Filled in the order of the corners, because the checks below pair the two lists by index.
    for (const Corner& c : corners)
      rects.push_back(MakeRect(c.name, canvas->gameObject(), c.anchor, c.anchor, c.anchor, offset * c.inward, size));
    Frame();
    // Match width scales by the width ratio, match height by the height ratio.
    float scale = s.match == 0 ? s.w / 1080.0f : s.h / 1920.0f;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), scale);
    for (size_t i = 0; i < rects.size(); ++i) {
      const Corner& c = corners[i];
      Rect r = rects[i]->ScreenRect();
      // The pivot sits on the corner, moved inward by the offset in canvas units.
      Vec2 pivotScreen = c.anchor * Vec2(float(s.w), float(s.h)) + offset * c.inward * scale;
      // TopRight on 720 x 1280 has scale 0.667: the pivot is at (693.3, 1240), the size is 133.3 x
      // 66.7 px, so the lower left corner is at (560, 1173.3).
      Vec2 expectMin = pivotScreen - c.anchor * size * scale;
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " match " << s.match << " " << c.name);
      EXPECT_NEAR(r.x, expectMin.x, 0.01f);
      EXPECT_NEAR(r.y, expectMin.y, 0.01f);
      EXPECT_NEAR(r.width, size.x * scale, 0.01f);
      EXPECT_NEAR(r.height, size.y * scale, 0.01f);
      // World space of UI objects is screen pixels.
      EXPECT_NEAR(rects[i]->position().x, pivotScreen.x, 0.01f);
      EXPECT_NEAR(rects[i]->position().y, pivotScreen.y, 0.01f);
    }
  }
}

TEST_F(LayoutTest, StretchedRectangleFollowsTheScreenAndKeepsItsInsets) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = MakeRect("Panel", canvas->gameObject(), Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
  // The first pair insets the left and bottom edges, the second the right and top, where inward is
  // negative: 1080 - 20 - 20 = 1040 wide and 1920 - 30 - 50 = 1840 high.
  panel->SetOffsets(Vec2(20, 30), Vec2(-20, -50));
  Frame();
  Rect r = panel->ScreenRect();
  EXPECT_NEAR(r.x, 20, 0.01f);
  EXPECT_NEAR(r.y, 30, 0.01f);
  EXPECT_NEAR(r.width, 1040, 0.01f);
  EXPECT_NEAR(r.height, 1920 - 80, 0.01f);
  // The size changes in the running world, without a restart, so the next frame has to notice it
  // and lay the panel out again.
  world->screen().width = 720;
  world->screen().height = 1600;  // taller than 9:16: the canvas is 1080 x 2400 units
  Frame();
  r = panel->ScreenRect();
  float s = 720.0f / 1080.0f;
  EXPECT_NEAR(r.x, 20 * s, 0.01f);
  EXPECT_NEAR(r.height, 1600 - 80 * s, 0.01f);
  // The same height in canvas units: 2320 * 0.667 gives the 1546.7 px checked above.
  EXPECT_NEAR(panel->rect().height, 2400 - 80, 0.01f);
}

// Components read their rectangles in their creation and start steps, before the UI
// system's first frame: a root canvas is fitted to the screen as soon as it is enabled.
TEST_F(LayoutTest, ARootCanvasIsFittedBeforeItsFirstFrame) {
  struct Case {
    int w, h;
  };
  for (Case c : {Case{540, 960}, Case{1080, 2340}, Case{1536, 2048}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    Stop();
    Start(c.w, c.h);
    // No frame is run in this test on purpose; one would hide a canvas that is fitted only by the
    // UI system.
    Canvas* canvas = MakeCanvas();
    RectTransform* list = MakeRect("List", canvas->gameObject(), Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    const float scale = c.w / 1080.0f;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), scale);
    EXPECT_NEAR(list->rect().width, 1080.0f, 0.01f);
    // For 1536 x 2048 the scale is 1.422, so the list is 2048 / 1.422 = 1440 units high.
    EXPECT_NEAR(list->rect().height, c.h / scale, 0.01f);
    EXPECT_NEAR(list->ScreenRect().width, float(c.w), 0.01f);
  }
}

TEST_F(LayoutTest, LayoutIsRecomputedOnlyWhenSomethingChanged) {
  Canvas* canvas = MakeCanvas();
  RectTransform* parent = MakeRect("Parent", canvas->gameObject(), Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(-100));
  RectTransform* child = MakeRect("Child", parent->gameObject(), Vec2(0), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(0));
  // The first frame settles the new rectangles; versions taken before it could still change
  // without any fault.
  Frame();
  uint32_t layout = child->layoutVersion();
  uint32_t moved = child->transform().version();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(child->layoutVersion(), layout) << "idle frames resized the rectangle";
  EXPECT_EQ(child->transform().version(), moved) << "idle frames rewrote the transform";
  // Only the parent is written. The child's own settings stay the same, so its new version proves
  // that the change travels down.
  parent->SetSizeDelta(Vec2(-200));  // the parent shrinks: the child follows
  Frame();
  EXPECT_NE(child->layoutVersion(), layout);
  // The parent is now 1080 - 200 = 880 wide, and the child's anchors span half of that: 440.
  EXPECT_NEAR(child->rect().width, (1080 - 200) * 0.5f, 0.01f);
}

TEST_F(LayoutTest, TransformWritesBecomeAnchoredPositions) {
  Canvas* canvas = MakeCanvas();
  // The top-left anchor matters: with a centred one, local and anchored positions would be equal
  // and the conversion would go untested.
  RectTransform* tpl =
      MakeRect("Btn", canvas->gameObject(), Vec2(0, 1), Vec2(0, 1), Vec2(0.5f), Vec2(100, -100), Vec2(50));
  Frame();
  // A copy moved through its Transform right after it was made keeps that place.
  GameObject* copy = world->Instantiate(tpl->gameObject(), canvas->gameObject());
  // Written before any frame has laid the copy out, so layout must take the new place over and not
  // put back the anchored position copied from the template.
  copy->transform().SetLocalPosition(Vec3(10, 20, 0));
  Frame();
  RectTransform* cr = RectTransform::Require(copy);
  EXPECT_NEAR(cr->transform().localPosition().x, 10, 1e-3f);
  EXPECT_NEAR(cr->transform().localPosition().y, 20, 1e-3f);
  // Relative to the top-left anchor of a 1080 x 1920 canvas centred on its pivot.
  EXPECT_NEAR(cr->anchoredPosition().x, 10 + 540, 1e-3f);
  // From the canvas pivot the anchor is at (-540, 960), so the local point (10, 20) becomes (550,
  // -940).
  EXPECT_NEAR(cr->anchoredPosition().y, 20 - 960, 1e-3f);
  // World moves through the rectangle work the same way.
  cr->SetPosition(Vec3(300, 400, 0));
  Frame();
  EXPECT_NEAR(cr->position().x, 300, 1e-3f);
  EXPECT_NEAR(cr->position().y, 400, 1e-3f);
  // The template itself did not move.
  EXPECT_NEAR(tpl->anchoredPosition().x, 100, 1e-4f);
}

TEST_F(LayoutTest, ScreenAndLocalPointsConvertThroughRotationAndScale) {
  Canvas* canvas = MakeCanvas();
  RectTransform* r =
      MakeRect("Card", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(400, 100));
  r->transform().SetLocalEulerAngles(Vec3(0, 0, 90));
  r->transform().SetLocalScale(Vec3(2, 1, 1));
  Frame();
  Vec2 c(540, 960);
  // Turned a quarter: the 800-unit long side (400 x scale 2) now runs up the screen.
  EXPECT_TRUE(r->ContainsScreenPoint(c + Vec2(0, 390)));
  EXPECT_FALSE(r->ContainsScreenPoint(c + Vec2(390, 0)));
  Vec2 local;
  ASSERT_TRUE(r->ScreenToLocal(c + Vec2(-20, 100), local));
  EXPECT_NEAR(local.x, 50, 1e-3f);  // 100 px up = 50 local units along x (scale 2)
  // After the quarter turn local y points to the left of the screen, so 20 px left reads as +20; y
  // is not scaled.
  EXPECT_NEAR(local.y, 20, 1e-3f);
  Vec2 back = r->LocalToScreen(local);
  EXPECT_NEAR(back.x, c.x - 20, 1e-3f);
  EXPECT_NEAR(back.y, c.y + 100, 1e-3f);
  // The upright box around the turned card, so width and height trade places: 100 x 800.
  Rect bounds = r->ScreenRect();
  EXPECT_NEAR(bounds.width, 100, 1e-3f);
  EXPECT_NEAR(bounds.height, 800, 1e-3f);
  // A flattened rectangle cannot convert a point.
  r->transform().SetLocalScale(Vec3(0, 1, 1));
  // With an x scale of 0 there is no inverse, and the return value is what tells the caller. No
  // frame runs in between, so the conversion must use the scale just written.
  EXPECT_FALSE(r->ScreenToLocal(c, local));
}

TEST_F(LayoutTest, InsetFromTheTopEdgeMeasuresDown) {
  Canvas* canvas = MakeCanvas();
  RectTransform* list =
      MakeRect("List", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f, 1.0f), Vec2(0), Vec2(900, 10));
  // Changes the vertical axis only: the height goes from 10 to 1500 and the width stays 900.
  list->SetInsetAndSizeFromParentEdge(Edge::Top, 0.0f, 1500.0f);
  Frame();
  Rect r = list->ScreenRect();
  // Screen y grows upward, so the top edge is y + height and an inset of 0 puts it at 1920.
  EXPECT_NEAR(r.y + r.height, 1920, 1e-3f);
  EXPECT_NEAR(r.height, 1500, 1e-3f);
  EXPECT_NEAR(r.width, 900, 1e-3f);
}

TEST_F(LayoutTest, SceneFileBuildsAUiThatSurvivesSceneChanges) {
  const char* scene = R"({"objects": [
    {"name": "Overlay", "components": [{"type": "Canvas", "sortingOrder": 5, "dontDestroyOnLoad": true}],
     "children": [
       {"name": "backBtn", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
           "anchoredPosition": [30, -30], "sizeDelta": [120, 120]},
          {"type": "Image", "color": [1, 0.5, 0, 1], "cornerRadius": 30},
          {"type": "Button", "interactable": false}]},
       {"name": "Title", "components": [
          {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 200]},
          {"type": "Text", "text": "Calmora", "font": "Bold", "fontSize": 90, "alignment": "MiddleCenter"}]}]}]})";
  ASSERT_TRUE(world->scenes().LoadSceneFromText("First", scene, 0));
  Frame();
  GameObject* back = world->Find("Overlay/backBtn");
  ASSERT_NE(back, nullptr);
  Vec4 rect;
  ASSERT_TRUE(ui->ScreenRectOf(*back, rect));
  EXPECT_NEAR(rect.x, 30, 1e-3f);
  // The pivot is the top-left corner, 30 below the screen's top, and the rectangle's y is its
  // bottom edge: 1770.
  EXPECT_NEAR(rect.y, 1920 - 30 - 120, 1e-3f);
  RecordingSink sink;
  // All components of the object write into one sink, so rectangle, colour and button state can be
  // read from the same place.
  for (const auto& c : back->components()) c->Dump(sink);
  EXPECT_EQ(sink.lists["rect"], (std::vector<double>{30, 1770, 120, 120}));
  // Colours are dumped on a 0 to 255 scale and rounded: 0.5 * 255 = 127.5 becomes 128.
  EXPECT_EQ(sink.lists["color"], (std::vector<double>{255, 128, 0, 255}));
  EXPECT_EQ(sink.flags["interactable"], false);
  RecordingSink title;
  for (const auto& c : world->Find("Overlay/Title")->components()) c->Dump(title);
  EXPECT_EQ(title.strings["text"], "Calmora");

  // A new scene replaces the first; the overlay stays and still takes hits.
  ASSERT_TRUE(world->scenes().LoadSceneFromText("Second", R"({"objects": [{"name": "Other"}]})", 1));
  Frame();
  Frame();
  ASSERT_NE(world->Find("Overlay/backBtn"), nullptr);
  // Exactly one canvas: the overlay was neither dropped nor registered twice by the scene change.
  EXPECT_EQ(ui->canvases().size(), 1u);
  // The point is the centre of the 120-unit button at (30, 1770). The pointer was taken before the
  // change, so the overlay must be the same object and not a rebuilt one, and a button that is not
  // interactable still takes hits.
  EXPECT_EQ(ui->Raycast(Vec2(90, 1830)), back->GetComponent<Image>());
}

}  // namespace engine::ui::test
