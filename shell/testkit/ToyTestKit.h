// Test helpers for toys: the whole app on the fixed 1/60 s clock, opened the way a user
// opens a toy. Toy tests link calmora_shell_testkit (CALMORA_TOY_TEST_LIBS in
// toys/CMakeLists.txt brings it with every module).
//
//   auto app = toytest::MakeApp({.seed = 5});          // null devices, terms accepted
//   ASSERT_TRUE(toytest::LoadScene(*app, "PenClicker_Scene_1"));
//   toytest::HandOver(true);                           // as the loading screen does
//   toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"

namespace toytest {

struct AppOptions {
  uint64_t seed = 1;
  std::string dataDir;  // empty: the settings store lives in memory
  int width = 1080, height = 1920;
  bool acceptTerms = true;  // the agreement is stored and its popup hidden
  bool nullDevices = true;  // false: the GLES backend on the offscreen driver
};

std::unique_ptr<engine::App> MakeApp(const AppOptions& options = {});

// Loads a scene by name and activates it; true when it is then the active scene.
bool LoadScene(engine::App& app, const std::string& name);
// What the loading screen does when a toy's scene is in: music off, play on (or not).
void HandOver(bool startPlaying);
// Opens a toy as a user does: the agreement ticked and continued when it shows, the toy's
// button on the selection screen, and the loading screen's hand-over. False when a step fails.
bool OpenFromSelection(engine::App& app, const std::string& scene);
// A returning user's start (terms accepted in an earlier run): false when the agreement
// shows again, else the toy opened as OpenFromSelection opens it.
bool OpenAsReturningUser(engine::App& app, const std::string& scene);
// An object's rectangle on screen (pixels, origin bottom left); false without one.
bool ScreenRect(engine::App& app, const engine::GameObject* obj, engine::Vec4& rect);
bool ActiveInGame(engine::App& app, const char* path);
// Taps an overlay button through its handler and lets two frames pass.
void TapOverlay(engine::App& app, const char* path);
void RunSeconds(engine::App& app, float seconds);
std::filesystem::path FreshDir(const std::string& name);

// A picture read back from the GLES backend; empty without a GPU. With
// CALMORA_RENDER_SHOTS=DIR the picture is also written there as `file`.
struct Shot {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  engine::Vec3 At(engine::Vec2 p) const;   // RGB 0..1, clamped to the picture
  float Brightness(engine::Vec2 p) const;  // the largest channel
};
bool HasGpu(engine::App& app);
Shot TakeShot(engine::App& app, const char* file);

}  // namespace toytest
