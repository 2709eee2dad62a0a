// Builds a neon maze scene from arbitrary text (the maze builder, the ball and goal
// set-up, the sound and colour components) and runs a few frames with physics and a
// tilt taken from the input. Nothing may crash, hang or leave undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/SettingsStore.h"
#include "shell/GameContsants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    engine::LogSetMinimumLevel(engine::LogLevel::Off);
    return true;
  }();
  (void)once;
  static engine::SettingsStore store;
  store.OpenInMemory();
  GameContsants::UseStore(&store);

  engine::World world;
  engine::PhysicsWorld physics(world);
  // The tilt comes from the input too: a hash of it, sometimes not a number.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  engine::Vec3 tilt(float(int(h & 0xFF) - 128) / 64.0f, float(int((h >> 8) & 0xFF) - 128) / 64.0f, -0.9f);
  if ((h >> 16) % 11 == 0) tilt.x = std::numeric_limits<float>::quiet_NaN();
  if ((h >> 16) % 13 == 0) tilt.y = 1e30f;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (world.scenes().LoadSceneFromText("NeonMaze_Scene_2", text)) {
    for (int i = 0; i < 20; ++i) {
      world.input().SetAcceleration(tilt);
      world.Frame(1.0f / 60.0f);
    }
  }
  world.DestroyAll();
  GameContsants::UseStore(nullptr);
  return 0;
}
