// How the app assembles its engine systems without knowing them.
//
// Each module that runs as a system (physics, drawing, UI, audio, device, services)
// registers a factory from a static initialiser in its own library:
//
//   static const engine::SystemRegistrar reg{"physics", 100,
//       [](engine::World& w, const engine::AppConfig& c) -> std::unique_ptr<engine::EngineSystem> {...}};
//
// The app (engine/app) creates every registered system in ascending order and adds it
// to the World; tests create only what they need. A factory may return nullptr (a
// system that cannot start here, e.g. no audio device): it logs why.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class EngineSystem;

// What the command line decided; every system may read it.
struct AppConfig {
  std::string dataDir;     // --data-dir: where the settings store and logs live
  int screenWidth = 1080;  // --screen WxH: logical resolution in pixels
  int screenHeight = 1920;
  bool headless = false;       // --headless: SDL offscreen video, dummy audio, no browser
  bool nullDevices = false;    // logic tests: no window, no GL, null audio device
  uint64_t seed = 0;           // --seed (0 = from the clock)
  std::string adsMode = "ok";  // --ads ok|fail|never
  std::string logFile;         // --log FILE
  std::string galleryDir;      // --gallery DIR: the pictures the desktop gallery offers
};

using SystemFactory = std::unique_ptr<EngineSystem> (*)(World&, const AppConfig&);

struct SystemFactoryEntry {
  std::string name;
  int order;
  SystemFactory factory;
};

void RegisterSystemFactory(std::string name, int order, SystemFactory factory);
std::vector<SystemFactoryEntry> RegisteredSystemFactories();  // ascending order

struct SystemRegistrar {
  SystemRegistrar(const char* name, int order, SystemFactory f) { RegisterSystemFactory(name, order, f); }
};

}  // namespace engine
