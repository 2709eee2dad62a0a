// The automation dump: every object of the live scene tree (inactive ones too), with
// the optional fields its components report.
#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// JSON cannot hold NaN or infinity, and the library would write them as null, so they become 0 and
// a reader finds a number.
double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Writes into the same JSON object that already holds the path, name and tag, so a component that
// reports one of those keys replaces it, and the last report of a key wins.
class JsonSink final : public DumpSink {
 public:
  explicit JsonSink(nlohmann::json& obj) : obj_(obj) {}
  void Set(std::string_view key, std::string_view value) override { obj_[std::string(key)] = std::string(value); }
  void Set(std::string_view key, double value) override { obj_[std::string(key)] = Finite(value); }
  void Set(std::string_view key, bool value) override { obj_[std::string(key)] = value; }
  void Set(std::string_view key, const std::vector<double>& values) override {
    auto arr = nlohmann::json::array();
    for (double v : values) arr.push_back(Finite(v));
    obj_[std::string(key)] = std::move(arr);
  }

 private:
  nlohmann::json& obj_;
};

void DumpObject(const GameObject& g, nlohmann::json& out) {
  // Returning before the recursion leaves out the children of a prototype too.
  if (g.isPrototype()) return;
  nlohmann::json o;
  o["path"] = g.Path();
  o["name"] = g.name();
  o["active"] = g.activeInHierarchy();
  o["tag"] = g.tag();
  Vec3 p = g.transform().position();
  o["position"] = {Finite(p.x), Finite(p.y), Finite(p.z)};
  auto comps = nlohmann::json::array();
  JsonSink sink(o);
  for (const auto& c : g.components()) {
    comps.push_back(std::string(c->TypeName()));
    c->Dump(sink);
  }
  // Set after the components have reported, so none of their fields can replace this list.
  o["components"] = std::move(comps);
  // The parent goes in before its children, which makes one flat list in depth-first order; only
  // the path shows the nesting.
  out.push_back(std::move(o));
  for (const GameObject* ch : g.children()) DumpObject(*ch, out);
}

}  // namespace

std::string DumpWorldJson(World& world) {
  nlohmann::json root;
  const SceneInfo& scene = world.scenes().activeScene();
  root["scene"] = scene.name;
  root["buildIndex"] = scene.buildIndex;
  root["timeScale"] = Finite(world.time().timeScale);
  auto objects = nlohmann::json::array();
  for (const GameObject* r : world.roots()) DumpObject(*r, objects);
  root["objects"] = std::move(objects);
  return root.dump(1);
}

bool WriteDump(World& world, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    LogError("dump: cannot write ", path);
    return false;
  }
  out << DumpWorldJson(world) << "\n";
  // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the check
  // below.
  out.close();
  if (!out) {
    LogError("dump: cannot write ", path);
    return false;
  }
  return true;
}

}  // namespace engine
