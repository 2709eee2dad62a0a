// [ColorPicker] open semantics, change and final callbacks, alpha, panels.
#include "engine/ui/tests/UiFixture.h"

namespace engine::ui::test {

class ColorPickerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    Canvas* canvas = MakeCanvas();
    palette =
        MakeRect("colorPalette", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(800, 1000))
            ->gameObject();
    RectTransform* win = MakeRect("Picker", palette, Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    picker = win->gameObject()->AddComponent<ColorPicker>();
    palette->SetActive(false);  // the toy's palette panel starts closed
    Frame();
  }
  bool Open(Color c, bool alpha = false) {
    return picker->Open(
        c, "Choose the cube's color!", [this](Color x) { changes.push_back(x); },
        [this](Color x) { finals.push_back(x); }, alpha);
  }
  Vec2 AreaPoint(const char* child, Vec2 n) {
    RectTransform* r = RectTransform::Require(picker->gameObject()->FindChild(child));
    Rect s = r->ScreenRect();
    return s.min() + s.size() * n;
  }
  GameObject* palette = nullptr;
  ColorPicker* picker = nullptr;
  std::vector<Color> changes, finals;
};

TEST_F(ColorPickerTest, PicksReportToTheChangeCallbackWhileShown) {
  EXPECT_EQ(ColorPicker::Find(*world), picker);
  ASSERT_TRUE(Open(Color(1, 0, 0, 1)));
  palette->SetActive(true);
  Frame();
  EXPECT_TRUE(picker->picking());
  EXPECT_TRUE(changes.empty()) << "opening reports nothing";
  // Top-right of the square: full saturation and value of the hue (red).
  Tap(AreaPoint("SatVal", Vec2(0.999f, 0.999f)));
  ASSERT_FALSE(changes.empty());
  EXPECT_NEAR(changes.back().r, 1.0f, 0.01f);
  EXPECT_NEAR(changes.back().g, 0.0f, 0.02f);
  // Dragging along the hue bar to a third: green.
  Drag(AreaPoint("Hue", Vec2(0.0f, 0.5f)), AreaPoint("Hue", Vec2(1.0f / 3.0f, 0.5f)), 6);
  EXPECT_NEAR(changes.back().g, 1.0f, 0.02f);
  EXPECT_LT(changes.back().r, 0.05f);
  EXPECT_EQ(changes.back().a, 1.0f) << "no alpha asked for";
  EXPECT_TRUE(finals.empty());
  EXPECT_EQ(picker->title(), "Choose the cube's color!");
}

TEST_F(ColorPickerTest, ASecondOpenWhileShownFinishesThePick) {
  Open(Color(0, 0, 1, 1));
  palette->SetActive(true);
  Frame();
  picker->Pick(Color(0.2f, 0.4f, 0.6f, 1));
  changes.clear();
  Open(Color(1, 1, 1, 1));  // another request while the pick is on screen
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(changes[0], Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(finals[0], Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_FALSE(picker->picking());
  EXPECT_FALSE(picker->gameObject()->activeSelf()) << "the window hides";
  // A request while the window is hidden starts a fresh pick from its colour.
  Open(Color(0, 1, 0, 1));
  EXPECT_TRUE(picker->gameObject()->activeInHierarchy());
  EXPECT_EQ(picker->color(), Color(0, 1, 0, 1));
  EXPECT_EQ(finals.size(), 1u);
}

TEST_F(ColorPickerTest, RepeatedRequestsBeforeThePanelOpensLeaveItUsable) {
  // The toys ask twice on the first opening, then show their panel.
  Open(Color(1, 0, 0, 1));
  Open(Color(0, 0, 0, 1));
  EXPECT_TRUE(finals.empty());
  palette->SetActive(true);
  Frame();
  EXPECT_TRUE(picker->picking());
  EXPECT_EQ(picker->color(), Color(0, 0, 0, 1));
  Tap(AreaPoint("SatVal", Vec2(0.5f, 0.999f)));
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ColorPickerTest, HidingThePanelEndsThePickAndShowingItResumes) {
  Open(Color(1, 1, 0, 1));
  palette->SetActive(true);
  Frame();
  picker->Pick(Color(0.5f, 0.5f, 0.5f, 1));
  palette->SetActive(false);  // the toy closes its palette
  ASSERT_EQ(finals.size(), 1u);
  EXPECT_EQ(finals[0], Color(0.5f, 0.5f, 0.5f, 1));
  size_t before = changes.size();
  palette->SetActive(true);  // opened again without a new request
  Frame();
  Tap(AreaPoint("SatVal", Vec2(0.1f, 0.9f)));
  EXPECT_EQ(changes.size(), before + 1) << "the same callbacks keep getting colours";
  palette->SetActive(false);
  EXPECT_EQ(finals.size(), 2u);
}

TEST_F(ColorPickerTest, AlphaBarOnlyWhenAskedFor) {
  Open(Color(1, 0, 0, 0.3f));
  palette->SetActive(true);
  Frame();
  EXPECT_FALSE(picker->gameObject()->FindChild("Alpha")->activeSelf());
  EXPECT_EQ(picker->color().a, 1.0f);
  palette->SetActive(false);
  Open(Color(1, 0, 0, 0.3f), true);
  palette->SetActive(true);
  Frame();
  EXPECT_TRUE(picker->gameObject()->FindChild("Alpha")->activeSelf());
  EXPECT_NEAR(picker->color().a, 0.3f, 1e-5f);
  Tap(AreaPoint("Alpha", Vec2(0.8f, 0.5f)));
  ASSERT_FALSE(changes.empty());
  EXPECT_NEAR(changes.back().a, 0.8f, 0.01f);
  EXPECT_NEAR(changes.back().r, 1.0f, 0.01f);
}

}  // namespace engine::ui::test
