// Scene files are outside input: any bytes must load, log and never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::LogSetMinimumLevel(engine::LogLevel::Error), true);
  (void)quiet;
  engine::World world;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  world.scenes().LoadSceneFromText("fuzz.json", text);
  world.Frame(1.0f / 60.0f);
  world.Frame(1.0f / 60.0f);
  return 0;
}
