/*
 * Drives the whole app headless for tests: starts it, brings it into a scene, advances frames by
 * hand and reads pixels back. MakeApp comes first. After that a test either uses LoadScene with
 * HandOver, which sets the start flag directly, or OpenFromSelection, which taps through the
 * selection screen and waits for the app to set that flag itself.
 */
#include "shell/testkit/ToyTestKit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/assets/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

namespace toytest {

std::unique_ptr<engine::App> MakeApp(const AppOptions& o) {
  GameContsants::UseStore(nullptr);
  engine::AppConfig config;
  config.nullDevices = o.nullDevices;
  config.headless = true;
  config.seed = o.seed;
  config.dataDir = o.dataDir;
  config.screenWidth = o.width;
  config.screenHeight = o.height;
  auto app = std::make_unique<engine::App>(config);
  EXPECT_TRUE(app->Init());
  if (!o.acceptTerms) return app;
  // The terms are accepted, as they are before any toy can be opened.
  GameContsants::SetAgreed("Agreed");
  // Init has already run, so a popup it left showing is switched off directly rather than relying
  // on the newly stored answer.
  if (engine::GameObject* popup = app->world().FindIncludingInactive("Overlay/AgreementPopUp")) popup->SetActive(false);
  return app;
}

bool LoadScene(engine::App& app, const std::string& name) {
  if (!app.world().scenes().LoadScene(name)) return false;
  app.Frame(engine::App::kScriptFrame);
  return app.world().scenes().activeScene().name == name;
}

// ASSERT_NE leaves only this helper, which must return void for it; the calling test continues
// after the failure unless it checks for one.
void HandOver(bool startPlaying) {
  GameManager* gm = GameManager::instance.get();
  ASSERT_NE(gm, nullptr);
  if (engine::GameObject* music = gm->bgMusic.get()) music->SetActive(false);
  gm->startPlaying = startPlaying;
}

bool OpenFromSelection(engine::App& app, const std::string& scene) {
  engine::World& w = app.world();
  auto tap = [&](const char* name) {
    engine::GameObject* obj = w.Find(name);
    ButtonClickScript* button = obj ? obj->GetComponent<ButtonClickScript>() : nullptr;
    if (button) button->Tap();
    app.Frames(2);
    // Frames run even when no button was found; the result says only that the button existed, not
    // that the tap had an effect.
    return button != nullptr;
  };
  // A returning user meets no agreement: only a showing popup is answered.
  if (w.Find("Overlay/AgreementPopUp") && (!tap("agreeCheckBox") || !tap("continueBtn"))) return false;
  app.Frames(60);
  if (!tap(scene.c_str())) return false;
  // Waits up to 600 frames, about 10 seconds at 60 frames a second. The scene name alone is not
  // enough, since the scene can be active before play has started.
  for (int i = 0; i < 600; ++i) {
    app.Frame(engine::App::kScriptFrame);
    GameManager* gm = GameManager::instance.get();
    if (w.scenes().activeScene().name == scene && gm && gm->startPlaying) return true;
  }
  return false;
}

bool OpenAsReturningUser(engine::App& app, const std::string& scene) {
  return app.world().Find("Overlay/AgreementPopUp") == nullptr && OpenFromSelection(app, scene);
}

bool ScreenRect(engine::App& app, const engine::GameObject* obj, engine::Vec4& rect) {
  if (!obj) return false;
  // The first system that can place the object supplies the rectangle; read rect only after a true
  // result.
  for (engine::EngineSystem* s : app.world().systems())
    if (s->ScreenRectOf(*obj, rect)) return true;
  return false;
}

bool ActiveInGame(engine::App& app, const char* path) {
  engine::GameObject* obj = app.world().FindIncludingInactive(path);
  // A missing path gives false just like a hidden object, so a test expecting false will not
  // notice a mistyped path.
  return obj && obj->activeInHierarchy();
}

void TapOverlay(engine::App& app, const char* path) {
  engine::GameObject* obj = app.world().Find(path);
  ASSERT_NE(obj, nullptr) << path;
  obj->GetComponent<ButtonClickScript>()->Tap();
  app.Frames(2);
}

// Rounds to whole frames at 60 a second: 2.5 seconds runs 150 frames, 0.005 seconds runs none.
void RunSeconds(engine::App& app, float seconds) { app.Frames(static_cast<int>(std::lround(seconds * 60.0f))); }

std::filesystem::path FreshDir(const std::string& name) {
  // The process id keeps test processes running in parallel apart; within one process, reusing a
  // name wipes the earlier directory.
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

engine::Vec3 Shot::At(engine::Vec2 p) const {
  if (rgba.empty()) return engine::Vec3(0.0f);
  // Points outside the picture read the nearest edge pixel. The empty check above also keeps clamp
  // from getting an upper bound of -1.
  int x = std::clamp(int(p.x), 0, width - 1), y = std::clamp(int(p.y), 0, height - 1);
  // Four bytes per pixel, row by row: at width 100, point (3, 2) starts at byte (200 + 3) * 4 =
  // 812.
  size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
  return engine::Vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
}

float Shot::Brightness(engine::Vec2 p) const {
  engine::Vec3 c = At(p);
  return std::max({c.r, c.g, c.b});
}

bool HasGpu(engine::App& app) {
  engine::RenderSystem* render = engine::RenderSystem::Of(app.world());
  return render && render->hasGpu();
}

Shot TakeShot(engine::App& app, const char* file) {
  Shot s;
  engine::RenderSystem* render = engine::RenderSystem::Of(app.world());
  // Without a render system the shot stays empty, and At then reports black for every point.
  if (!render) return s;
  EXPECT_TRUE(render->ReadPixels(s.rgba, s.width, s.height));
  if (const char* dir = std::getenv("CALMORA_RENDER_SHOTS")) render->CaptureScreenshot(std::string(dir) + "/" + file);
  return s;
}

}  // namespace toytest
