// Shared set-up of the UI tests: a World with the UI system, a canvas, rectangles made
// in code, and pointer / touch input fed the way the app's input sources feed it.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/ui/Ui.h"

namespace engine::ui::test {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override { Start(1080, 1920); }
  void TearDown() override { Stop(); }

  void Start(int w, int h) {
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    world->screen().width = w;
    world->screen().height = h;
    ui = std::make_unique<UiSystem>(*world);
    world->AddSystem(ui.get());
  }
  void Stop() {
    if (world && ui) world->RemoveSystem(ui.get());
    ui.reset();
    world.reset();
  }

  Canvas* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0, float match = 0.0f) {
    GameObject* g = world->CreateObject(name);
    RectTransform::Require(g);
    Canvas* c = g->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    c->matchWidthOrHeight = match;
    return c;
  }
  RectTransform* MakeRect(const char* name, GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                          Vec2 size) {
    GameObject* g = world->CreateObject(name, parent);
    RectTransform* r = RectTransform::Require(g);
    r->SetAnchors(anchorMin, anchorMax);
    r->SetPivot(pivot);
    r->SetAnchoredPosition(pos);
    r->SetSizeDelta(size);
    return r;
  }
  // A centred rectangle with an image (a raycast target).
  Image* MakeImage(const char* name, GameObject* parent, Vec2 pos, Vec2 size, Color c = Color(1.0f)) {
    RectTransform* r = MakeRect(name, parent, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), pos, size);
    Image* img = r->gameObject()->AddComponent<Image>();
    img->SetColor(c);
    return img;
  }
  Button* MakeButton(const char* name, GameObject* parent, Vec2 pos, Vec2 size, int* clicks) {
    Image* img = MakeImage(name, parent, pos, size);
    Button* b = img->gameObject()->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  void Frame(float dt = 1.0f / 60.0f) {
    world->input().BeginFrame();
    world->Frame(dt);
  }
  // One frame with input fed before it.
  template <class Feed>
  void FrameWith(Feed feed, float dt = 1.0f / 60.0f) {
    world->input().BeginFrame();
    feed(world->input());
    world->Frame(dt);
  }
  void Down(Vec2 p) {
    FrameWith([&](Input& in) { in.PointerPress(p); });
  }
  void MoveTo(Vec2 p) {
    FrameWith([&](Input& in) { in.PointerMove(p); });
  }
  void Up(Vec2 p) {
    FrameWith([&](Input& in) { in.PointerRelease(p); });
  }
  void Tap(Vec2 p) {
    Down(p);
    Up(p);
  }
  // Press at a, move to b in `steps` frames, release there.
  void Drag(Vec2 a, Vec2 b, int steps = 10) {
    Down(a);
    for (int i = 1; i <= steps; ++i) MoveTo(a + (b - a) * (float(i) / float(steps)));
    Up(b);
  }
  Vec2 Centre(RectTransform* r) { return r->ScreenRect().center(); }

  std::unique_ptr<World> world;
  std::unique_ptr<UiSystem> ui;
};

}  // namespace engine::ui::test
