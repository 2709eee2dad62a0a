// Shared helpers of the neon maze tests: the whole app on null devices (physics, audio
// mixing into a buffer, no window) on the fixed 1/60 s clock, with its settings store
// in memory or in a folder of its own.
#pragma once
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "shell/GameContsants.h"

namespace neon_test {

inline std::unique_ptr<engine::App> MakeApp(uint64_t seed, const std::string& dataDir = {}, int width = 1080,
                                            int height = 1920) {
  GameContsants::UseStore(nullptr);
  engine::AppConfig config;
  config.nullDevices = true;
  config.headless = true;
  config.seed = seed;
  config.dataDir = dataDir;
  config.screenWidth = width;
  config.screenHeight = height;
  auto app = std::make_unique<engine::App>(config);
  EXPECT_TRUE(app->Init());
  return app;
}

// Loads a scene by name and activates it; true when it is the active scene then.
inline bool Load(engine::App& app, const std::string& name) {
  if (!app.world().scenes().LoadScene(name)) return false;
  app.Frame(engine::App::kScriptFrame);
  return app.world().scenes().activeScene().name == name;
}

inline void RunSeconds(engine::App& app, float seconds) {
  app.Frames(static_cast<int>(std::lround(seconds * 60.0f)));
}

inline std::filesystem::path FreshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace neon_test
