// Shared set-up of the render tests: a World at a small screen with the GLES backend on
// SDL's offscreen driver (or the null backend), plus pixel helpers on real screenshots.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

namespace engine::test {

// Runs a World and its RenderSystem for one test and turns the drawn frame into colours a test can
// check. Start comes first, then the scene helpers fill the world, Frame steps it, and Grab copies
// the picture into the pixel buffer that Pixel and Mean read. That buffer keeps the last grabbed
// picture, so a later Frame shows only after another Grab.
class RenderFixture : public ::testing::Test {
 public:
  static bool Near(Color a, Color b, float tol = 0.03f) {
    // Alpha is not compared. The default tolerance passes 7 steps of 255 (0.027) and fails 8
    // (0.031).
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }

 protected:
  void Start(int w, int h, bool nullDevices = false, const std::string& dataDir = {}) {
    world = std::make_unique<World>();
    AppConfig cfg;
    cfg.dataDir = dataDir;
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    cfg.headless = true;
    cfg.nullDevices = nullDevices;
    render = RenderSystem::Create(*world, cfg);
    // A failed assert returns from Start only, leaving the world set and the renderer null, which
    // TearDown checks for.
    ASSERT_NE(render, nullptr);
    world->AddSystem(render.get());
  }
  // Tests may call this by hand to start again; the null checks make the second call by gtest do
  // nothing.
  void TearDown() override {
    if (world && render) world->RemoveSystem(render.get());
    render.reset();  // the system leaves the world it was added to first
    world.reset();
  }
  Camera* OrthoCamera(float size, Color bg = Color(0, 0, 0, 1), Vec3 pos = Vec3(0, 0, -10)) {
    GameObject* o = world->CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->transform().SetPosition(pos);
    auto* c = o->AddComponent<Camera>();
    c->orthographic = true;
    // Half the view height: 5 over 400 px shows 10 units, so 40 px per unit.
    c->orthographicSize = size;
    c->backgroundColor = bg;
    return c;
  }
  // A solid-colour square sprite, 1 world unit at 100 pixels per unit by default.
  static SpritePtr SolidSprite(Color c, int px = 100, float ppu = 100.0f) {
    return CreateSprite(Texture::Create(px, px, c), Vec4(0.0f), Vec2(0.5f), ppu, "solid");
  }
  SpriteRenderer* AddSprite(const std::string& name, SpritePtr s, Vec3 pos, Color tint = Color(1.0f)) {
    GameObject* o = world->CreateObject(name);
    o->transform().SetPosition(pos);
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->SetSprite(std::move(s));
    sr->color = tint;
    return sr;
  }
  void Frame() { world->Frame(1.0f / 60.0f); }
  void Grab() { ASSERT_TRUE(render->ReadPixels(pixels, width, height)); }
  Color Pixel(int x, int y) const {
    // Four bytes per pixel, rows from the bottom up: at width 200, (140, 280) starts at byte
    // 224560. Coordinates are not range-checked.
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return Color(pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f);
  }
  // Mean colour over a pixel rectangle.
  Color Mean(int x0, int y0, int x1, int y1) const {
    Color sum(0.0f);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) sum += Pixel(x, y);
    // The x1 and y1 edges are excluded; an empty rectangle gives zero instead of dividing by zero.
    return n ? sum / float(n) : sum;
  }
  std::unique_ptr<World> world;
  std::unique_ptr<RenderSystem> render;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

inline ::testing::AssertionResult ColorNear(Color actual, Color expected, float tol = 0.03f) {
  if (RenderFixture::Near(actual, expected, tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b
                                       << ") is not near (" << expected.r << ", " << expected.g << ", " << expected.b
                                       << ")";
}

}  // namespace engine::test
