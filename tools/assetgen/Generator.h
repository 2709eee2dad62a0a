// tools/assetgen: the build-time generator of every sprite, icon and sound the app ships.
//
// Each generator is a function registered under a group name ("sprites/bubbles",
// "sounds/pops", ...) from its own source file:
//
//   ASSETGEN_REGISTER("sounds/pops", [](const assetgen::Context& ctx) { ... });
//
// `assetgen OUT_DIR` runs them all; `assetgen OUT_DIR NAME...` runs only the named
// groups. Output layout: OUT_DIR/sprites/NAME.png (+ NAME.json for pivot, pixels per
// unit and slicing borders), OUT_DIR/sounds/NAME.ogg. Output is deterministic: the same
// sources give the same bytes, so the build reruns it only when a generator changed.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Context {
  std::filesystem::path outDir;
  std::filesystem::path spritesDir() const { return outDir / "sprites"; }
  std::filesystem::path soundsDir() const { return outDir / "sounds"; }
};

using GeneratorFn = std::function<void(const Context&)>;

struct Registration {
  Registration(const char* name, GeneratorFn fn);
};

struct Entry {
  std::string name;
  GeneratorFn fn;
};
std::vector<Entry>& Generators();

}  // namespace assetgen

#define ASSETGEN_CONCAT2(a, b) a##b
#define ASSETGEN_CONCAT(a, b) ASSETGEN_CONCAT2(a, b)
#define ASSETGEN_REGISTER(name, fn) \
  static const ::assetgen::Registration ASSETGEN_CONCAT(assetgenReg_, __LINE__) { name, fn }
