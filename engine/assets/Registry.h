// Component registry (type name -> factory) and asset resolution by kind.
//
//   // in BubblePop.cpp
//   ENGINE_REGISTER_COMPONENT(BubblePop);
//   // in toys/neon_maze/Sound.cpp, inside namespace NeonMaze (the class declares itself
//   // with ENGINE_NAMESPACED_COMPONENT(NeonMaze, Sound): type name "NeonMaze::Sound")
//   ENGINE_REGISTER_COMPONENT(Sound);
//
// Asset modules register a resolver per kind: render for sprites, materials, meshes and
// textures, audio for clips. A resolver turns a name into a module id (0 = missing).
// An optional prefetch runs on the loader thread to read and decode files early; it must
// be thread-safe.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

using ComponentFactory = std::unique_ptr<Component> (*)();

// Registers a scene-file type name; `cppType` is the class behind it. A name taken by
// another class keeps the first one and records an error naming both classes: App::Init
// logs those and refuses to start (link order must never pick a toy's class silently).
void RegisterComponentType(std::string_view typeName, ComponentFactory factory, const std::type_info& cppType);
std::unique_ptr<Component> CreateComponent(std::string_view typeName);  // nullptr if unknown
std::vector<std::string> RegisteredComponentTypes();
// One line per type name registered by two classes, e.g. "component type 'Sound' is
// registered twice: by NeonMaze::Sound and by PaintBall::Sound".
const std::vector<std::string>& ComponentRegistrationErrors();

template <class T>
struct ComponentRegistrar {
  explicit ComponentRegistrar(std::string_view name) {
    RegisterComponentType(
        name, +[]() -> std::unique_ptr<Component> { return std::make_unique<T>(); }, typeid(T));
  }
};

#define ENGINE_REGISTER_COMPONENT_NAMED(Type, Name) \
  static const ::engine::ComponentRegistrar<Type> engineRegistrar_##Name { Type::kTypeName }
#define ENGINE_REGISTER_COMPONENT(Type) ENGINE_REGISTER_COMPONENT_NAMED(Type, Type)

struct AssetResolver {
  std::function<uint32_t(std::string_view name)> resolve;  // main thread
  std::function<void(std::string_view name)> prefetch;     // loader thread, may be empty
};
void RegisterAssetKind(AssetKind kind, AssetResolver resolver);
uint32_t ResolveAsset(AssetKind kind, std::string_view name);  // 0 when missing or no resolver
void PrefetchAsset(AssetKind kind, std::string_view name);
bool ParseAssetRef(std::string_view text, AssetKind& kind, std::string_view& name);  // "sprite:x"

// Loader-thread work for a component type: while a scene file is read, every component
// of that type is handed to its hook with a reader of its string fields ("" when
// missing), so it can decode early what it will build from a data file (the pictures of
// a list). Hooks register at start-up and must be thread-safe; faults in the data are
// for the main thread's own read to report.
using FieldReader = std::function<std::string(std::string_view field)>;
void RegisterComponentPrefetch(std::string type, std::function<void(const FieldReader&)> hook);
void PrefetchComponent(std::string_view type, const FieldReader& field);

// Where files live: CALMORA_ASSETS (source assets) and CALMORA_GENERATED (assetgen
// output) from the environment, else next to the executable.
const std::string& AssetsDir();
const std::string& GeneratedDir();
void SetAssetDirs(std::string assets, std::string generated);

}  // namespace engine
