// [UiSystem] drawing through the real renderer on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Ui.h"

namespace engine::ui::test {

// Draws UI through the real renderer without a window, reads the picture back and checks its
// pixels. A test calls Start, adds graphics, runs frames and then Grab, which fills the pixel
// buffer that Pixel and Mean read; sampling before Grab would index an empty buffer. World,
// renderer and UI system are owned here, while the world is handed plain pointers to the two
// systems, so TearDown removes them before destroying them.
class UiRenderTest : public ::testing::Test {
 protected:
  void Start(int w, int h) {
    world = std::make_unique<World>();
    World::SetCurrent(world.get());
    world->screen().width = w;
    world->screen().height = h;
    AppConfig cfg;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    cfg.headless = true;
    render = RenderSystem::Create(*world, cfg);
    ASSERT_NE(render, nullptr);
    // Keeps the renderer drawing when nothing has changed, so the frame read back is a freshly
    // drawn one.
    render->SetIdleSkip(false);
    ui = std::make_unique<UiSystem>(*world);
    world->AddSystem(ui.get());
    world->AddSystem(render.get());
    GameObject* c = world->CreateObject("Canvas");
    canvas = c->AddComponent<Canvas>();
    background = Add<Image>("Background", c);
    // Covers the whole screen with a known dark colour, whose red of 0.1 is what the tests expect
    // wherever nothing else is drawn.
    background->rectTransform()->StretchToParent();
    background->SetColor(Color(0.1f, 0.1f, 0.15f, 1.0f));
  }
  void TearDown() override {
    // The world is null when a test ends without having called Start.
    if (world) {
      world->RemoveSystem(ui.get());
      world->RemoveSystem(render.get());
    }
    ui.reset();  // before the world: it unhooks itself from the world's input
    render.reset();
    world.reset();
  }
  template <class T>
  T* Add(const char* name, GameObject* parent) {
    GameObject* g = world->CreateObject(name, parent);
    // Comes first so the object already has its rectangle when the graphic is added.
    RectTransform::Require(g);
    return g->AddComponent<T>();
  }
  void Frame() {
    world->input().BeginFrame();
    world->Frame(1.0f / 60.0f);
  }
  // Stays a void function because ASSERT_TRUE returns from it on failure.
  void Grab() { ASSERT_TRUE(render->ReadPixels(pixels, width, height)); }
  Color Pixel(int x, int y) const {
    // Four bytes per pixel, row after row. Tests pass in ScreenRect coordinates, so rows must run
    // in the same direction as screen y; x and y are not checked against the picture's size.
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return Color(pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, 1.0f);
  }
  // Leaves out a 2 px border so blended edge pixels do not shift the average: x = 10 with width 8
  // samples columns 12 to 15. A rectangle too small to have an inside gives zero.
  Color Mean(const Rect& r) const {
    Color sum(0.0f);
    int n = 0;
    for (int y = int(r.y) + 2; y < int(r.y + r.height) - 2; ++y)
      for (int x = int(r.x) + 2; x < int(r.x + r.width) - 2; ++x, ++n) sum += Pixel(x, y);
    return n ? sum / float(n) : sum;
  }
  void Save(const char* name) {
    // Pictures are written only when the variable names a folder, so an ordinary run leaves no
    // files behind.
    if (const char* dir = std::getenv("CALMORA_UI_SHOTS")) render->CaptureScreenshot(std::string(dir) + "/" + name);
  }

  std::unique_ptr<World> world;
  std::unique_ptr<RenderSystem> render;
  std::unique_ptr<UiSystem> ui;
  Canvas* canvas = nullptr;
  Image* background = nullptr;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_F(UiRenderTest, TextIsDrawnInsideItsRectangle) {
  Start(540, 960);
  Text* t = Add<Text>("Title", canvas->gameObject());
  t->rectTransform()->SetSizeDelta(Vec2(900, 200));
  t->SetText("Calmora");
  t->SetFont(FontFace::Bold);
  t->SetFontSize(120);
  t->SetColor(Color(1.0f));
  Frame();
  Frame();
  Grab();
  Save("ui_text.png");
  Rect r = t->rectTransform()->ScreenRect();
  // Counts pixels with red above 0.6, between the background's 0.1 and the text's 1.0. The lower
  // bound below catches missing text, the upper one a label filled as a solid block.
  int lit = 0, total = 0;
  for (int y = int(r.y); y < int(r.y + r.height); ++y)
    for (int x = int(r.x); x < int(r.x + r.width); ++x, ++total)
      if (Pixel(x, y).r > 0.6f) ++lit;
  EXPECT_GT(lit, total / 30) << "no text pixels in the label's rectangle";
  EXPECT_LT(lit, total / 2);
  // Outside the rectangle the background is untouched.
  EXPECT_NEAR(Pixel(10, 10).r, 0.1f, 0.02f);
  // Just above the label's top edge, where text spilling out of the rectangle would show.
  EXPECT_NEAR(Pixel(int(r.x) + 5, int(r.y + r.height) + 20).r, 0.1f, 0.02f);
}

TEST_F(UiRenderTest, DisabledButtonIsTinted) {
  Start(540, 960);
  auto make = [&](const char* name, float x) {
    Image* img = Add<Image>(name, canvas->gameObject());
    img->rectTransform()->SetSizeDelta(Vec2(300, 300));
    img->rectTransform()->SetAnchoredPosition(Vec2(x, 0));
    img->SetColor(Color(0.95f, 0.6f, 0.2f, 1.0f));
    img->SetCornerRadius(60);
    return img->gameObject()->AddComponent<Button>();
  };
  Button* on = make("On", -200);
  Button* off = make("Off", 200);
  off->SetInteractable(false);
  // Gives the disabled tint time to arrive before the picture is taken.
  for (int i = 0; i < 20; ++i) Frame();
  Grab();
  Save("ui_buttons.png");
  Color a = Mean(on->targetGraphic()->rectTransform()->ScreenRect());
  Color b = Mean(off->targetGraphic()->rectTransform()->ScreenRect());
  // Assumes about 6% of the box is background at the corners: 0.893 + 0.006 = 0.899 expected.
  EXPECT_NEAR(a.r, 0.95f * 0.94f + 0.1f * 0.06f, 0.05f) << "rounded corners take a little of the box";
  EXPECT_LT(b.r, a.r - 0.2f) << "the disabled one is greyed and faded";
  EXPECT_LT(b.g, a.g - 0.1f);
  // The corners are rounded: the very corner shows the background.
  Rect r = on->targetGraphic()->rectTransform()->ScreenRect();
  EXPECT_NEAR(Pixel(int(r.x) + 2, int(r.y) + 2).r, 0.1f, 0.03f);
}

}  // namespace engine::ui::test
