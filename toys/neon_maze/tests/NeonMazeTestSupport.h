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
#include "shell/testkit/ToyTestKit.h"

namespace neon_test {

// The agreement is left as the data folder has it: these tests load maze scenes directly.
inline std::unique_ptr<engine::App> MakeApp(uint64_t seed, const std::string& dataDir = {}, int width = 1080,
                                            int height = 1920) {
  return toytest::MakeApp({.seed = seed, .dataDir = dataDir, .width = width, .height = height, .acceptTerms = false});
}

inline bool Load(engine::App& app, const std::string& name) { return toytest::LoadScene(app, name); }
using toytest::FreshDir;
using toytest::RunSeconds;

}  // namespace neon_test
