// [Slider] [ScrollRect] [Button] values, clamping, springs, inertia, tints.
#include "engine/ui/tests/UiFixture.h"

namespace engine::ui::test {

using ControlTest = UiFixture;

namespace {

// Drives sliders, scroll views and a button with simulated presses, drags and idle frames, then
// checks the values, content offsets and tints that result. The two Make helpers build a widget
// tree under a fresh canvas and run one frame before returning, so the rectangles the tests aim at
// are already laid out. Input helpers take screen pixels with y growing upward, and expected
// values are worked out from the sizes given to Make. Springs, inertia and tint changes need time,
// so those checks come after a run of frames.
struct SliderParts {
  Slider* slider;
  // Holds the handle's parent area, not the slider's own rectangle. Both areas stretch over the
  // background with a zero size delta, so the two coincide.
  RectTransform* track;
  RectTransform* fill;
  RectTransform* handle;
};

}  // namespace

class SliderTest : public UiFixture {
 protected:
  SliderParts Make(SliderDirection dir = SliderDirection::LeftToRight) {
    Canvas* canvas = MakeCanvas();
    Image* bg = MakeImage("Volume", canvas->gameObject(), Vec2(0), Vec2(800, 80));
    Slider* s = bg->gameObject()->AddComponent<Slider>();
    s->direction = dir;
    RectTransform* fillArea = MakeRect("FillArea", bg->gameObject(), Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    RectTransform* fill = MakeRect("Fill", fillArea->gameObject(), Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    fill->gameObject()->AddComponent<Image>();
    RectTransform* handleArea =
        MakeRect("HandleArea", bg->gameObject(), Vec2(0), Vec2(1), Vec2(0.5f), Vec2(0), Vec2(0));
    // The anchors span the full height but no width, so the size delta means 60 wide and 20 taller
    // than the 80-unit area, 100 in all.
    RectTransform* handle =
        MakeRect("Handle", handleArea->gameObject(), Vec2(0), Vec2(0, 1), Vec2(0.5f), Vec2(0), Vec2(60, 20));
    handle->gameObject()->AddComponent<Image>();
    s->SetFillRect(fill);
    s->SetHandleRect(handle);
    Frame();
    return {s, handleArea, fill, handle};
  }
};

TEST_F(SliderTest, PressAndDragReportValues) {
  SliderParts p = Make();
  std::vector<float> reported;
  p.slider->onValueChanged.AddListener([&](float v) { reported.push_back(v); });
  Rect track = p.track->ScreenRect();  // 800 px from x = 140
  // Maps a fraction of the track to a point on its centre line: at(0.25) is x = 140 + 200 = 340.
  auto at = [&](float n) { return Vec2(track.x + track.width * n, track.center().y); };
  Tap(at(0.25f));
  // Press and release together give one report; releasing at an unchanged value must not notify
  // again.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NEAR(reported.back(), 0.25f, 1e-4f);
  EXPECT_NEAR(p.fill->ScreenRect().width, 200.0f, 0.01f);  // the fill reaches the value
  EXPECT_NEAR(p.handle->ScreenRect().center().x, at(0.25f).x, 0.01f);
  // Grabbing the knob does not move it; dragging it moves the value with the finger.
  Down(at(0.25f) + Vec2(10, 0));
  EXPECT_EQ(reported.size(), 1u);
  // The 10 px between finger and knob centre has to be kept during the drag. Without it this point
  // would read as 610 / 800 = 0.7625.
  MoveTo(at(0.75f) + Vec2(10, 0));
  EXPECT_NEAR(p.slider->value(), 0.75f, 1e-4f);
  // y leaves the bar as well, so the slider must keep following a drag after the finger is no
  // longer over it.
  MoveTo(Vec2(5000, 0));  // far past the end: clamped
  Up(Vec2(5000, 0));
  EXPECT_FLOAT_EQ(p.slider->value(), 1.0f);
  EXPECT_FLOAT_EQ(reported.back(), 1.0f);
  // Setting from code without notifying, and a range with whole numbers.
  size_t n = reported.size();
  p.slider->SetValueWithoutNotify(0.5f);
  EXPECT_EQ(reported.size(), n);
  p.slider->wholeNumbers = true;
  p.slider->SetRange(0, 10);
  p.slider->SetValue(3.4f);
  EXPECT_FLOAT_EQ(p.slider->value(), 3.0f);
  // NaN fails every ordered comparison, so an ordinary min/max clamp may let it through. The value
  // must still end inside the range, here at 0.
  p.slider->SetValue(std::nanf(""));
  EXPECT_FLOAT_EQ(p.slider->value(), 0.0f);
}

// Right to left, the value is measured from the right end: a tap 0.2 along from the left gives
// 0.8.
TEST_F(SliderTest, ReversedAndDisabledSliders) {
  SliderParts p = Make(SliderDirection::RightToLeft);
  Rect track = p.track->ScreenRect();
  Tap(Vec2(track.x + track.width * 0.2f, track.center().y));
  EXPECT_NEAR(p.slider->value(), 0.8f, 1e-4f);
  p.slider->SetInteractable(false);
  // An enabled slider would go to 0.1 here, so an unchanged 0.8 shows that the tap was ignored.
  Tap(Vec2(track.x + track.width * 0.9f, track.center().y));
  EXPECT_NEAR(p.slider->value(), 0.8f, 1e-4f);
}

class ScrollTest : public UiFixture {
 protected:
  void Make(MovementType type, float contentHeight = 3000) {
    Canvas* canvas = MakeCanvas();
    Image* view = MakeImage("View", canvas->gameObject(), Vec2(0), Vec2(800, 1000));
    scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->movementType = type;
    // Anchored and pivoted at the view's top edge: anchored y is 0 with the list at its top and
    // grows as the content moves up.
    content =
        MakeRect("Content", view->gameObject(), Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0), Vec2(0, contentHeight));
    scroll->SetContent(content);
    Frame();
    centre = Centre(view->rectTransform());
  }
  // Counts frames instead of waiting for the scroll to stop, so a list that never comes to rest
  // fails a check and does not hang the test.
  void Settle(int frames = 300) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  Vec2 centre{0.0f};
};

TEST_F(ScrollTest, ClampedDragStopsAtTheEdges) {
  Make(MovementType::Clamped);
  Drag(centre, centre - Vec2(0, 400));  // pulling the top of the list down: already at the top
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.0f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  // Each pull has to start inside the 1000 px view, so one cannot cover the whole way. Three of
  // 900 px make 2700, more than the 2000 available, even without inertia.
  Drag(centre - Vec2(0, 450), centre + Vec2(0, 450), 20);
  Drag(centre - Vec2(0, 450), centre + Vec2(0, 450), 20);
  Drag(centre - Vec2(0, 450), centre + Vec2(0, 450), 20);
  Settle();
  // 3000 of content in a 1000 view: at most 2000 up, never past it.
  EXPECT_FLOAT_EQ(content->anchoredPosition().y, 2000.0f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-5f);
}

TEST_F(ScrollTest, ElasticEdgesGiveAndSpringBack) {
  Make(MovementType::Elastic);
  Down(centre);
  for (int i = 1; i <= 10; ++i) MoveTo(centre - Vec2(0, 40.0f * i));
  // Read while the finger is still down, so it measures the resistance to the drag and not the
  // spring after release.
  float pulled = content->anchoredPosition().y;
  EXPECT_LT(pulled, 0.0f) << "the list gives past its top";
  EXPECT_GT(pulled, -400.0f) << "but less than the finger moved";
  Up(centre - Vec2(0, 400));
  Settle(120);
  EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 0.5f);
}

TEST_F(ScrollTest, FlingsGlideAndSlowDown) {
  // 20000 of content leaves 19000 of travel, far more than the fling should need, so the slowdown
  // comes from inertia and not from an edge.
  Make(MovementType::Elastic, 20000);
  Drag(centre, centre + Vec2(0, 300), 5);
  float released = content->anchoredPosition().y;
  Frame();
  float v1 = scroll->velocity().y;
  EXPECT_GT(v1, 0.0f);
  Settle(30);
  EXPECT_GT(content->anchoredPosition().y, released + 10.0f) << "it keeps moving after the release";
  EXPECT_LT(scroll->velocity().y, v1);
  Settle(600);
  // Compared with exactly zero: a velocity that merely shrinks by a factor would stay slightly
  // above it, so the scroll has to stop outright.
  EXPECT_EQ(scroll->velocity().y, 0.0f);
}

TEST_F(ScrollTest, NormalizedPositionIsSettableFromCode) {
  Make(MovementType::Elastic);
  // No frame runs between the setter and the check, so the content must move at once.
  scroll->SetVerticalNormalizedPosition(0.0f);  // the bottom
  EXPECT_NEAR(content->anchoredPosition().y, 2000.0f, 1e-3f);
  // 1 is the top and 0 the bottom, so 0.25 puts the content at (1 - 0.25) * 2000 = 1500.
  scroll->SetVerticalNormalizedPosition(0.25f);
  EXPECT_NEAR(content->anchoredPosition().y, 1500.0f, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.25f, 1e-5f);
  Settle(60);  // inside the bounds: it stays there
  EXPECT_NEAR(content->anchoredPosition().y, 1500.0f, 1e-3f);
}

// An entry scrolled out of the view is left out of the frame (its picture is not even
// uploaded) and comes back once it scrolls in.
TEST_F(ScrollTest, EntriesOutsideTheViewAreNotDrawnUntilTheyScrollIn) {
  Make(MovementType::Clamped);
  // Measured from the content's centre, 1500 below its top: this entry spans 150 to 250 from the
  // top and starts in view, while "Far" spans 2750 to 2850 and shows only once the view covers
  // 2000 to 3000.
  MakeImage("Top", content->gameObject(), Vec2(0, 1300), Vec2(200, 100));
  Image* far = MakeImage("Far", content->gameObject(), Vec2(0, -1300), Vec2(200, 100));
  auto drawnIndices = [&](bool farActive) {
    // Each call sets the state it needs, so it does not matter which of the two calls in a
    // comparison is evaluated first.
    far->gameObject()->SetActive(farActive);
    Frame();
    OverlayBatch batch;
    batch.Clear(world->screen().width, world->screen().height);
    ui->DrawInto(batch);
    return batch.indices().size();
  };
  EXPECT_GT(drawnIndices(false), 0u);
  EXPECT_EQ(drawnIndices(true), drawnIndices(false)) << "scrolled away: not drawn";
  scroll->SetVerticalNormalizedPosition(0.0f);  // the bottom
  // A quad is two triangles, hence six indices.
  EXPECT_EQ(drawnIndices(true), drawnIndices(false) + 6u) << "scrolled in: one more quad";
}

TEST_F(ControlTest, ButtonTintsItsGraphicByState) {
  Canvas* canvas = MakeCanvas();
  Button* b = MakeButton("Btn", canvas->gameObject(), Vec2(0), Vec2(300), nullptr);
  Frame();
  Graphic* g = b->targetGraphic();
  EXPECT_EQ(g->tint(), b->normalColor);
  Vec2 c = Centre(g->rectTransform());
  Down(c);
  // The tint may take several frames to arrive, and the comparison is exact, so it must land on
  // the target colour and not just come near it.
  for (int i = 0; i < 10; ++i) FrameWith([&](Input&) {});
  EXPECT_EQ(g->tint(), b->pressedColor);
  Up(c);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(g->tint(), b->normalColor);
  b->SetInteractable(false);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(g->tint(), b->disabledColor);
  EXPECT_EQ(g->color(), Color(1.0f)) << "the graphic's own colour is left alone";
}

}  // namespace engine::ui::test
