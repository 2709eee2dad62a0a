/*
 * Keeps the process-wide tables that map component type names to factories and asset kinds to
 * resolvers, along with the two asset folders. The tables are statics inside accessor functions,
 * so registrars that run during static initialisation find them constructed whatever the link
 * order. Start-up code fills them, and scene loading and cloning read them afterwards. The folders
 * are worked out on the first request unless SetAssetDirs has set them before. A second class
 * under a taken type name does not replace the first; the clash is stored as text for later
 * reporting.
 */
#include "engine/assets/Registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

#include "engine/core/Log.h"

namespace engine {
namespace {
struct Registered {
  ComponentFactory factory;
  const std::type_info* cppType;
};
std::map<std::string, Registered, std::less<>>& Factories() {
  static std::map<std::string, Registered, std::less<>> f;
  return f;
}
std::vector<std::string>& RegistrationErrors() {
  static std::vector<std::string> e;
  return e;
}
// __cxa_demangle returns a malloc'd buffer, hence the free; on failure the mangled name is used.
std::string ClassName(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : t.name();
  std::free(d);
  return out;
}
// The array size assumes Other is the last enumerator; a kind added after it would index past the
// end.
AssetResolver& Resolver(AssetKind k) {
  static AssetResolver r[static_cast<int>(AssetKind::Other) + 1];
  return r[static_cast<int>(k)];
}
struct Dirs {
  std::string assets, generated;
  bool set = false;
};
Dirs& D() {
  static Dirs d;
  return d;
}
void InitDirs() {
  Dirs& d = D();
  if (d.set) return;
  d.set = true;
  std::filesystem::path exeDir = ".";
  char buf[4096];
  // readlink does not add a terminator, so the text is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n > 0) exeDir = std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path();
  const char* a = std::getenv("CALMORA_ASSETS");
  const char* g = std::getenv("CALMORA_GENERATED");
  // Programs deeper in the build tree (benchmarks, tools) find the folders of the
  // build root, a few levels up.
  auto near = [&](const char* name) {
    std::error_code ec;
    std::filesystem::path p = exeDir;
    // Tries the executable's folder and up to four parents: for /b/tools/bin/x it looks in
    // /b/tools/bin, /b/tools, /b and /. The root is its own parent, which ends the walk.
    for (int up = 0; up <= 4 && !p.empty(); ++up, p = p.parent_path()) {
      if (std::filesystem::is_directory(p / name, ec)) return (p / name).string();
      if (p == p.parent_path()) break;
    }
    return (exeDir / name).string();
  };
  // A variable set in the environment wins and skips the search.
  d.assets = a ? a : near("assets");
  d.generated = g ? g : near("generated");
}
}  // namespace

void RegisterComponentType(std::string_view typeName, ComponentFactory factory, const std::type_info& cppType) {
  auto& f = Factories();
  auto it = f.find(typeName);
  if (it == f.end()) {
    // The key is copied because typeName is a view; type_info objects live for the whole program,
    // so their address can be kept.
    f.emplace(std::string(typeName), Registered{factory, &cppType});
    return;
  }
  if (*it->second.cppType == cppType) return;  // one class registered from two places
  RegistrationErrors().push_back("component type '" + std::string(typeName) + "' is registered twice: by " +
                                 ClassName(*it->second.cppType) + " and by " + ClassName(cppType) +
                                 " (a class in a namespace declares itself with ENGINE_NAMESPACED_COMPONENT)");
}

std::unique_ptr<Component> CreateComponent(std::string_view typeName) {
  auto& f = Factories();
  auto it = f.find(typeName);
  return it == f.end() ? nullptr : it->second.factory();
}

std::vector<std::string> RegisteredComponentTypes() {
  std::vector<std::string> out;
  for (auto& [k, v] : Factories()) out.push_back(k);
  return out;
}

const std::vector<std::string>& ComponentRegistrationErrors() { return RegistrationErrors(); }

const char* AssetKindPrefix(AssetKind kind) {
  switch (kind) {
    case AssetKind::Sprite:
      return "sprite";
    case AssetKind::Clip:
      return "clip";
    case AssetKind::Material:
      return "material";
    case AssetKind::Mesh:
      return "mesh";
    case AssetKind::Texture:
      return "texture";
    case AssetKind::Font:
      return "font";
    case AssetKind::Other:
      return "asset";
  }
  return "asset";
}

// Splits at the first colon, so "sprite:a:b" gives the name "a:b". The name is a view into text,
// and both outputs stay untouched when the prefix is unknown.
bool ParseAssetRef(std::string_view text, AssetKind& kind, std::string_view& name) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view prefix = text.substr(0, colon);
  for (int k = 0; k <= static_cast<int>(AssetKind::Other); ++k) {
    if (prefix == AssetKindPrefix(static_cast<AssetKind>(k))) {
      kind = static_cast<AssetKind>(k);
      name = text.substr(colon + 1);
      return true;
    }
  }
  return false;
}

void RegisterAssetKind(AssetKind kind, AssetResolver resolver) { Resolver(kind) = std::move(resolver); }

uint32_t ResolveAsset(AssetKind kind, std::string_view name) {
  if (name.empty()) return 0;
  AssetResolver& r = Resolver(kind);
  return r.resolve ? r.resolve(name) : 0;
}

namespace {
std::map<std::string, std::function<void(const FieldReader&)>, std::less<>>& ComponentPrefetches() {
  static std::map<std::string, std::function<void(const FieldReader&)>, std::less<>> hooks;
  return hooks;
}
}  // namespace

void RegisterComponentPrefetch(std::string type, std::function<void(const FieldReader&)> hook) {
  ComponentPrefetches()[std::move(type)] = std::move(hook);
}

void PrefetchComponent(std::string_view type, const FieldReader& field) {
  auto& hooks = ComponentPrefetches();
  auto it = hooks.find(type);
  if (it != hooks.end() && it->second) it->second(field);
}

void PrefetchAsset(AssetKind kind, std::string_view name) {
  AssetResolver& r = Resolver(kind);
  if (r.prefetch && !name.empty()) r.prefetch(name);
}

const std::string& AssetsDir() {
  InitDirs();
  return D().assets;
}
const std::string& GeneratedDir() {
  InitDirs();
  return D().generated;
}
void SetAssetDirs(std::string assets, std::string generated) {
  Dirs& d = D();
  // Marking the folders as set keeps InitDirs from overwriting them on the next read.
  d.set = true;
  d.assets = std::move(assets);
  d.generated = std::move(generated);
}

}  // namespace engine
