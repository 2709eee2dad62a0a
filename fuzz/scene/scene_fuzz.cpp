// Scene files are outside input: any bytes must load, log and never crash or hang. The
// target links every component type of the app, so the builders (bubble sheets, mazes,
// fields...) are reached with hostile values, and runs a few frames with physics and a
// pointer held down.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/SettingsStore.h"
#include "shell/GameContsants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::LogSetMinimumLevel(engine::LogLevel::Off), true);
  (void)quiet;
  static engine::SettingsStore store;
  store.OpenInMemory();
  GameContsants::UseStore(&store);
  {
    engine::World world;
    engine::PhysicsWorld physics(world);
    world.screen().width = 540;
    world.screen().height = 960;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (world.scenes().LoadSceneFromText("fuzz.json", text)) {
      for (int i = 0; i < 6; ++i) {
        const engine::Vec2 at(270.0f + 20.0f * float(i), 480.0f);
        world.input().BeginFrame();
        if (i == 0)
          world.input().PointerPress(at);
        else if (i < 4)
          world.input().PointerMove(at);
        else if (i == 4)
          world.input().PointerRelease(at);
        world.Frame(1.0f / 60.0f);
      }
    }
    world.DestroyAll();
  }
  GameContsants::UseStore(nullptr);
  return 0;
}
