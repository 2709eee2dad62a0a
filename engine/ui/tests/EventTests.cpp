// [EventSystem] hit order, interactable, taps versus drags, pointer over UI, consumption.
#include <algorithm>
#include <vector>

#include "engine/ui/tests/UiFixture.h"

namespace engine::ui::test {

using EventTest = UiFixture;

// Runs after the UI in the frame (where physics' pointer events run) and records what
// the scene would see of the pointer.
class PointerProbe final : public EngineSystem {
 public:
  explicit PointerProbe(World& w) : world_(w) {}
  int order() const override { return 100; }
  void PointerEvents() override {
    const Input& in = world_.input();
    if (in.raw().down) ++downs;
    if (in.GetMouseButtonDown() && !in.pointerConsumed()) ++sceneDowns;
    if (in.GetMouseButtonUp() && !in.pointerConsumed()) ++sceneUps;
    overUi = in.IsPointerOverUI(-1);
  }
  int downs = 0, sceneDowns = 0, sceneUps = 0;
  bool overUi = false;

 private:
  World& world_;
};

TEST_F(EventTest, HitsFollowDrawingOrder) {
  // Two canvases; the one with the higher sorting order draws last and is hit first,
  // whatever the order they were made in. Inside a canvas, later siblings and children
  // are on top.
  struct Case {
    int orderA, orderB;
    const char* expected;
  };
  const Case cases[] = {{0, 1, "B"}, {1, 0, "A2"}, {3, 3, "B"}};
  for (const Case& c : cases) {
    Stop();
    Start(1080, 1920);
    Canvas* a = MakeCanvas("CanvasA", c.orderA);
    MakeImage("A1", a->gameObject(), Vec2(0), Vec2(400));
    Image* a2 = MakeImage("A2", a->gameObject(), Vec2(0), Vec2(300));
    MakeImage("A2child", a2->gameObject(), Vec2(300, 0), Vec2(50));  // elsewhere: not under the point
    Canvas* b = MakeCanvas("CanvasB", c.orderB);
    MakeImage("B", b->gameObject(), Vec2(0), Vec2(200));
    Frame();
    Graphic* hit = ui->Raycast(Vec2(540, 960));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name(), c.expected) << "orders " << c.orderA << " / " << c.orderB;
  }
  // Beside B (still inside A2) A2 is hit; a child drawn over its parent wins there.
  Canvas* a = world->Find("CanvasA")->GetComponent<Canvas>();
  (void)a;
  EXPECT_EQ(ui->Raycast(Vec2(540 + 140, 960))->name(), "A2");
  EXPECT_EQ(ui->Raycast(Vec2(540 + 300, 960))->name(), "A2child");
  EXPECT_EQ(ui->Raycast(Vec2(10, 10)), nullptr);
}

TEST_F(EventTest, InteractableHiddenAndNonTargetsDecideWhoGetsTheTap) {
  Canvas* canvas = MakeCanvas();
  int below = 0, above = 0;
  MakeButton("Below", canvas->gameObject(), Vec2(0), Vec2(300), &below);
  Button* top = MakeButton("Above", canvas->gameObject(), Vec2(0), Vec2(300), &above);
  Vec2 c(540, 960);
  Frame();
  Tap(c);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  // Not interactable: it still covers the one below, and does nothing.
  top->SetInteractable(false);
  Tap(c);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  // Not a raycast target: taps go through.
  top->SetInteractable(true);
  top->targetGraphic()->raycastTarget = false;
  Tap(c);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 1);
  // Hidden: the same.
  top->targetGraphic()->raycastTarget = true;
  top->gameObject()->SetActive(false);
  Tap(c);
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 2);
}

TEST_F(EventTest, PressesThatMoveTooFarAreDragsNotTaps) {
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = MakeButton("Btn", canvas->gameObject(), Vec2(0), Vec2(400), &clicks);
  Frame();
  Vec2 c = Centre(b->targetGraphic()->rectTransform());
  float t = ui->events().dragThreshold();
  EXPECT_NEAR(t, 0.012f * 1080, 1e-3f);
  Drag(c, c + Vec2(t * 0.5f, 0));  // a little wobble is still a tap
  EXPECT_EQ(clicks, 1);
  Drag(c, c + Vec2(0, t * 3));  // further: a drag, although it ends on the button
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b->isPressed());
  // Released outside the button: no tap either.
  Down(c);
  EXPECT_TRUE(b->isPressed());
  FrameWith([&](Input& in) { in.PointerRelease(Vec2(10, 10)); });
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, DraggingAScrollViewOverButtonsScrollsWithoutClicking) {
  Canvas* canvas = MakeCanvas();
  Image* view = MakeImage("View", canvas->gameObject(), Vec2(0), Vec2(800, 1000));
  ScrollRect* scroll = view->gameObject()->AddComponent<ScrollRect>();
  RectTransform* content =
      MakeRect("Content", view->gameObject(), Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0), Vec2(0, 3000));
  scroll->SetContent(content);
  int clicks = 0;
  Button* b = MakeButton("Game", content->gameObject(), Vec2(0), Vec2(300), &clicks);
  b->targetGraphic()->rectTransform()->SetAnchors(Vec2(0.5f, 1), Vec2(0.5f, 1));
  b->targetGraphic()->rectTransform()->SetAnchoredPosition(Vec2(0, -300));
  Frame();
  Vec2 c = Centre(b->targetGraphic()->rectTransform());
  Drag(c, c + Vec2(0, 400), 8);
  EXPECT_EQ(clicks, 0);
  EXPECT_GT(content->anchoredPosition().y, 300.0f);
  // Let the inertia die out, scroll back to the top; a plain tap still clicks.
  for (int i = 0; i < 240; ++i) Frame();
  scroll->SetVerticalNormalizedPosition(1.0f);
  Frame();
  Tap(Centre(b->targetGraphic()->rectTransform()));
  EXPECT_EQ(clicks, 1);
}

// The mouse wheel and a touchpad's two-finger scroll move the scroll view under the
// pointer, a notch at a time, and stop at its ends; over nothing, they move nothing.
TEST_F(EventTest, TheWheelScrollsTheScrollViewUnderThePointer) {
  Canvas* canvas = MakeCanvas();
  Image* view = MakeImage("View", canvas->gameObject(), Vec2(0), Vec2(800, 1000));
  ScrollRect* scroll = view->gameObject()->AddComponent<ScrollRect>();
  RectTransform* content =
      MakeRect("Content", view->gameObject(), Vec2(0, 1), Vec2(1, 1), Vec2(0.5f, 1), Vec2(0), Vec2(0, 3000));
  scroll->SetContent(content);
  MakeButton("Game", content->gameObject(), Vec2(0, -300), Vec2(300), nullptr);
  Frame();
  const Vec2 over = Centre(view->rectTransform()), outside(20, 20);
  auto wheel = [&](Vec2 at, Vec2 notches) {
    FrameWith([&](Input& in) {
      in.PointerMove(at);
      in.AddScroll(notches);
    });
  };
  struct Case {
    const char* what;
    Vec2 at, notches;
    float expectedY;  // the content's anchored y after the wheel
  };
  const float notch = scroll->scrollSensitivity;
  const Case cases[] = {
      {"down one notch", over, Vec2(0, -1), notch},
      {"down half a notch (touchpad)", over, Vec2(0, -0.5f), 1.5f * notch},
      {"outside the view", outside, Vec2(0, -1), 1.5f * notch},
      {"up one notch", over, Vec2(0, 1), 0.5f * notch},
      {"up past the top", over, Vec2(0, 5), 0.0f},
      {"down past the end", over, Vec2(0, -100), 2000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wheel(c.at, c.notches);
    EXPECT_NEAR(content->anchoredPosition().y, c.expectedY, 0.5f);
  }
}

TEST_F(EventTest, UiTapsNeverReachTheSceneUnderneath) {
  PointerProbe probe(*world);
  world->AddSystem(&probe);
  Canvas* canvas = MakeCanvas();
  Image* panel = MakeImage("Panel", canvas->gameObject(), Vec2(0), Vec2(500));  // no button: still covers
  Frame();
  Vec2 on = Centre(panel->rectTransform()), off(20, 20);
  Down(on);
  EXPECT_TRUE(probe.overUi);
  Up(on);
  Frame();
  EXPECT_EQ(probe.downs, 1);
  EXPECT_EQ(probe.sceneDowns, 0);
  EXPECT_EQ(probe.sceneUps, 0);
  // A drag that started on the panel and leaves it is the UI's until released.
  Down(on);
  MoveTo(off);
  EXPECT_TRUE(probe.overUi);
  Up(off);
  EXPECT_EQ(probe.sceneUps, 0);
  Frame();
  // Off the UI the scene gets the tap.
  Tap(off);
  EXPECT_EQ(probe.sceneDowns, 1);
  EXPECT_EQ(probe.sceneUps, 1);
  EXPECT_FALSE(probe.overUi);
  world->RemoveSystem(&probe);
}

// What a toy's own per-step and per-frame code reads of the pointer and the touches.
class ToyInputProbe final : public Component {
  ENGINE_COMPONENT(ToyInputProbe)

 public:
  void FixedUpdate() override { Read(); }
  void Update() override { Read(); }
  void Read() {
    const Input& in = world().input();
    downs += in.GetMouseButtonDown();
    helds += in.GetMouseButton();
    ups += in.GetMouseButtonUp();
    for (const Touch& t : in.touches()) seenFingers.push_back(t.fingerId);
    for (int i = 0; i < in.touchCount(); ++i) seenFingers.push_back(in.GetTouch(i).fingerId);
  }
  void Clear() {
    downs = helds = ups = 0;
    seenFingers.clear();
  }
  int downs = 0, helds = 0, ups = 0;
  std::vector<int> seenFingers;
};

TEST_F(EventTest, APressThatStartsOnTheUiNeverReachesTheToysOwnInput) {
  Canvas* canvas = MakeCanvas();
  Image* panel = MakeImage("Panel", canvas->gameObject(), Vec2(0), Vec2(400));  // a greyed button or a label
  Button* button = MakeButton("Btn", canvas->gameObject(), Vec2(0, 600), Vec2(200), nullptr);
  button->SetInteractable(false);
  ToyInputProbe* toy = world->CreateObject("Toy")->AddComponent<ToyInputProbe>();
  Frame();
  const Vec2 off(30, 30);
  struct Press {
    const char* what;
    Vec2 at;
  };
  for (Press p : {Press{"panel", Centre(panel->rectTransform())},
                  Press{"disabled button", Centre(button->targetGraphic()->rectTransform())}}) {
    SCOPED_TRACE(p.what);
    toy->Clear();
    // Held for a while, slid off the UI and released over the toy: still the UI's press.
    Down(p.at);
    for (int i = 0; i < 4; ++i) Frame(0.03f);  // long frames: fixed steps run too
    MoveTo(off);
    Up(off);
    Frame();
    EXPECT_EQ(toy->downs + toy->helds + toy->ups, 0);
    // A finger that lands on the UI is not among the toy's touches; one beside it is.
    FrameWith([&](Input& in) {
      in.TouchEvent(4, TouchPhase::Began, p.at);
      in.TouchEvent(9, TouchPhase::Began, off);
    });
    FrameWith([&](Input& in) { in.TouchEvent(4, TouchPhase::Moved, off); }, 0.03f);
    FrameWith([&](Input& in) {
      in.TouchEvent(4, TouchPhase::Ended, off);
      in.TouchEvent(9, TouchPhase::Ended, off);
    });
    Frame();
    EXPECT_EQ(std::count(toy->seenFingers.begin(), toy->seenFingers.end(), 4), 0);
    EXPECT_GT(std::count(toy->seenFingers.begin(), toy->seenFingers.end(), 9), 0);
    EXPECT_EQ(toy->downs + toy->helds + toy->ups, 0) << "the primary finger went down on the UI";
  }
  // A press that starts on the toy is the toy's, also over the UI.
  toy->Clear();
  Down(off);
  MoveTo(Centre(panel->rectTransform()));
  EXPECT_TRUE(world->input().IsPointerOverUI());
  Up(Centre(panel->rectTransform()));
  EXPECT_GE(toy->downs, 1);
  EXPECT_GE(toy->helds, 2);
  EXPECT_GE(toy->ups, 1);
}

TEST_F(EventTest, PointerOverUiIsAnsweredPerFinger) {
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = MakeButton("Btn", canvas->gameObject(), Vec2(0), Vec2(300), &clicks);
  Frame();
  Vec2 on = Centre(b->targetGraphic()->rectTransform()), off(100, 100);
  FrameWith([&](Input& in) {
    in.TouchEvent(3, TouchPhase::Began, off);
    in.TouchEvent(7, TouchPhase::Began, on);
  });
  EXPECT_FALSE(world->input().IsPointerOverUI(3));
  EXPECT_TRUE(world->input().IsPointerOverUI(7));
  EXPECT_FALSE(world->input().IsPointerOverUI(-1)) << "the primary pointer is finger 3";
  EXPECT_FALSE(world->input().pointerConsumed());
  FrameWith([&](Input& in) { in.TouchEvent(7, TouchPhase::Ended, on); });
  EXPECT_EQ(clicks, 1);
  FrameWith([&](Input& in) { in.TouchEvent(3, TouchPhase::Ended, off); });
  Frame();
  // A single finger on the button is the primary pointer, and consumed.
  FrameWith([&](Input& in) { in.TouchEvent(1, TouchPhase::Began, on); });
  EXPECT_TRUE(world->input().IsPointerOverUI(-1));
  EXPECT_TRUE(world->input().IsPointerOverUI(1));
  EXPECT_TRUE(world->input().pointerConsumed());
  FrameWith([&](Input& in) { in.TouchEvent(1, TouchPhase::Ended, on); });
  EXPECT_EQ(clicks, 2);
}

TEST_F(EventTest, TapListenersAreAddedAndRemovedAtRunTime) {
  Canvas* canvas = MakeCanvas();
  Button* b = MakeButton("Btn", canvas->gameObject(), Vec2(0), Vec2(300), nullptr);
  int first = 0, second = 0, once = 0;
  uint32_t idFirst = b->onClick.AddListener([&] { ++first; });
  b->onClick.AddListener([&] { ++second; });
  uint32_t idOnce = 0;
  idOnce = b->onClick.AddListener([&] {
    ++once;
    b->onClick.RemoveListener(idOnce);          // removes itself while the list runs
    b->onClick.AddListener([&] { ++second; });  // first runs on the next tap
  });
  Frame();
  Vec2 c = Centre(b->targetGraphic()->rectTransform());
  Tap(c);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(once, 1);
  EXPECT_TRUE(b->onClick.RemoveListener(idFirst));
  EXPECT_FALSE(b->onClick.RemoveListener(idFirst));
  Tap(c);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(once, 1);
  b->onClick.RemoveAllListeners();
  Tap(c);
  EXPECT_EQ(second, 3);
  // Code can tap too, but not a button that cannot be tapped.
  b->onClick.AddListener([&] { ++first; });
  b->Click();
  EXPECT_EQ(first, 2);
  b->SetInteractable(false);
  b->Click();
  EXPECT_EQ(first, 2);
}

}  // namespace engine::ui::test
