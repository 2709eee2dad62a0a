// Scene files: JSON objects with name, tag, active flag, transform, children and
// components; scene-local templates; a repeat construct for regular content; template
// instances with field overrides; a scene made from another one ("extends" a file beside
// it, with "overrides" of fields by "Object/Path#Type" and more "objects"). A load error
// names the file, the object path and the field, and the load goes on with the field's
// default.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneData.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;

namespace {

// Bounds the recursion between Parse and Extend. A scene that extends itself is parsed at depths 0
// to 4, and the "extends" at depth 4 is refused.
constexpr int kMaxExtendsDepth = 4;

// The entry at "Root/Child/..." among the file's objects and templates, or null.
json* FindEntryByPath(json& root, std::string_view path) {
  // Walks one name per step: for "Root/Child" the first step looks for "Root" in objects and then
  // templates, the second for "Child" in its children. list holds the level to search next and is
  // null when the last entry has no children, which ends the walk.
  json* list = nullptr;
  json* found = nullptr;
  size_t start = 0;
  bool first = true;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    found = nullptr;
    auto search = [&](json* l) {
      if (!l || !l->is_array()) return;
      for (json& e : *l)
        if (!found && e.is_object() && e.contains("name") && e["name"].is_string() &&
            e["name"].get_ref<const std::string&>() == part)
          found = &e;
    };
    if (first) {
      if (root.contains("objects")) search(&root["objects"]);
      if (root.contains("templates")) search(&root["templates"]);
      first = false;
    } else {
      search(list);
    }
    if (!found) return nullptr;
    if (slash == std::string_view::npos) return found;
    list = found->contains("children") ? &(*found)["children"] : nullptr;
    start = slash + 1;
  }
  return nullptr;
}

std::shared_ptr<SceneData> Parse(std::string_view text, const std::string& label, std::string* error,
                                 const std::string& baseDir, int depth);

// {"extends": "Base", "overrides": {"Path#Type": {fields}, "Path": {entry fields}}, "objects": [more]}:
// the scene Base (a file beside this one) with the fields set and the objects added.
std::shared_ptr<SceneData> Extend(const std::shared_ptr<SceneData>& derived, std::string* error,
                                  const std::string& baseDir, int depth) {
  const std::string& label = derived->label;
  json& d = derived->root;
  auto fail = [&](const std::string& why) {
    if (error) *error = "scene file " + label + ": " + why;
    return nullptr;
  };
  if (!d["extends"].is_string()) return fail("\"extends\" is not a scene name");
  const std::string base = d["extends"].get<std::string>();
  // Slashes, backslashes and ".." are refused so that the name stays a file in baseDir.
  if (base.empty() || base.find_first_of("/\\") != std::string::npos || base.find("..") != std::string::npos)
    return fail("\"extends\": '" + base + "' is not a plain scene name");
  if (baseDir.empty()) return fail("\"extends\" needs a scene folder to find '" + base + "' in");
  if (depth >= kMaxExtendsDepth)
    return fail("\"extends\" goes deeper than " + std::to_string(kMaxExtendsDepth) + " files (a loop?)");
  std::ifstream in(baseDir + "/" + base + ".json", std::ios::binary);
  if (!in) return fail("\"extends\": scene '" + base + "' cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string baseError;
  // The base goes through Parse too, so it may extend another scene; by the time it returns, its
  // own overrides and objects are merged in.
  auto data = Parse(ss.str(), baseDir + "/" + base + ".json", &baseError, baseDir, depth + 1);
  if (!data) return fail("\"extends\": " + baseError);
  // From here on messages name the derived file, the one that was asked for.
  data->label = label;
  json& root = data->root;
  if (auto ov = d.find("overrides"); ov != d.end()) {
    if (!ov->is_object()) return fail("\"overrides\" is not an object");
    for (auto it = ov->begin(); it != ov->end(); ++it) {
      const std::string& key = it.key();
      size_t hash = key.find('#');
      // For "Root/Door#Hinge" the entry is "Root/Door" and the type "Hinge"; without '#',
      // substr(0, npos) is the whole key and the entry itself is the target.
      json* entry = FindEntryByPath(root, std::string_view(key).substr(0, hash));
      json* target = entry;
      if (entry && hash != std::string::npos) {
        target = nullptr;
        if (auto comps = entry->find("components"); comps != entry->end() && comps->is_array())
          for (json& c : *comps)
            if (!target && c.is_object() && c.contains("type") && c["type"] == key.substr(hash + 1)) target = &c;
      }
      if (!target || !it.value().is_object()) {
        LogError("scene file ", label, ": override '", key, "' of '", base,
                 target ? "' is not an object of fields" : "' names nothing in it", "; skipped");
        continue;
      }
      // Values are replaced whole, not merged: overriding a list or a nested object drops the
      // base's version of it.
      for (auto f = it.value().begin(); f != it.value().end(); ++f) (*target)[f.key()] = f.value();
    }
  }
  if (auto objs = d.find("objects"); objs != d.end()) {
    if (!objs->is_array()) return fail("\"objects\" is not a list");
    if (!root.contains("objects")) root["objects"] = json::array();
    // Added objects go behind the base's own, after the overrides have run, so overrides cannot
    // address them.
    for (json& o : *objs) root["objects"].push_back(std::move(o));
  }
  return data;
}

std::shared_ptr<SceneData> Parse(std::string_view text, const std::string& label, std::string* error,
                                 const std::string& baseDir, int depth) {
  auto data = std::make_shared<SceneData>();
  data->label = label;
  // The last argument turns exceptions off; a syntax error then yields a discarded value, tested
  // next.
  data->root = json::parse(text.begin(), text.end(), nullptr, false);
  if (data->root.is_discarded()) {
    if (error) *error = "scene file " + label + ": not valid JSON";
    return nullptr;
  }
  if (!data->root.is_object()) {
    if (error) *error = "scene file " + label + ": the top level is not an object";
    return nullptr;
  }
  // The type of "objects" is settled here, so Extend can append to the base's list without testing
  // it.
  if (data->root.contains("objects") && !data->root["objects"].is_array()) {
    if (error) *error = "scene file " + label + ": \"objects\" is not a list";
    return nullptr;
  }
  if (data->root.contains("extends")) return Extend(data, error, baseDir, depth);
  return data;
}

}  // namespace

std::shared_ptr<SceneData> ParseSceneText(std::string_view text, const std::string& label, std::string* error,
                                          const std::string& baseDir) {
  return Parse(text, label, error, baseDir, 0);
}

std::shared_ptr<SceneData> ReadSceneFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "scene file " + path + ": cannot be read";
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  size_t slash = path.find_last_of('/');
  // The file's own folder becomes the place to look for "extends" scenes; a bare file name means
  // the current folder.
  return ParseSceneText(ss.str(), path, error, slash == std::string::npos ? "." : path.substr(0, slash));
}

namespace {

// Walks the whole document and prefetches whatever string has the form "kind:name", without regard
// to the field it sits in. Bare asset names, which AssetField accepts too, are not recognised here
// and wait for the build itself.
void CollectAssetStrings(const json& j) {
  if (j.is_string()) {
    AssetKind kind;
    std::string_view name;
    const std::string& s = j.get_ref<const std::string&>();
    if (ParseAssetRef(s, kind, name)) PrefetchAsset(kind, name);
  } else if (j.is_array() || j.is_object()) {
    if (j.is_object()) {
      auto type = j.find("type");
      if (type != j.end() && type->is_string())
        PrefetchComponent(type->get_ref<const std::string&>(), [&j](std::string_view field) {
          // The reader refers to this JSON object, so it is valid during the hook call and must
          // not be kept.
          auto it = j.find(field);
          return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
        });
    }
    for (const auto& v : j) CollectAssetStrings(v);
  }
}

// State shared by the functions of one build. Components and instances are created first; their
// JSON is queued in fieldWork and overrideWork and read once the objects exist, so a reference may
// name something further down the file. The queued pointers refer into SceneData, which must stay
// alive and unchanged until the build ends.
struct BuildContext {
  World& world;
  const std::string& label;
  int scene;
  std::vector<GameObject*> roots;
  std::vector<std::pair<std::string, Ref<GameObject>>>* templates;
  std::vector<std::pair<Component*, const json*>> fieldWork;
  std::vector<std::pair<GameObject*, const json*>> overrideWork;
  size_t objectLimit = 0;  // the world's object count this load may not pass
  bool overLimit = false;
};

// The most objects one scene file may build (with its templates and repeats); what
// goes past it is left out with one log line.
constexpr size_t kMaxObjectsPerScene = 100000;

bool WithinObjectLimit(BuildContext& ctx, const std::string& name) {
  if (ctx.world.objectCount() < ctx.objectLimit) return true;
  if (!ctx.overLimit)
    LogError("scene file ", ctx.label, ": more than ", kMaxObjectsPerScene, " objects; '", name,
             "' and what follows it are left out");
  ctx.overLimit = true;
  return false;
}

// Numbers from files are clamped into range: converting an out-of-range double is
// undefined behaviour.
int ClampToInt(double d) {
  // NaN is the one value unequal to itself; it becomes 0. Fractions are cut towards zero, so 2.9
  // gives 2, and 3e9 gives 2147483647.
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(d);
}
float ClampToFloat(double d) {
  constexpr double kMax = 3.4028234663852886e38;
  if (!(d == d)) return 0.0f;
  // Infinities also lie beyond kMax and become the largest finite float of their sign.
  return static_cast<float>(d > kMax ? kMax : d < -kMax ? -kMax : d);
}

// Lists longer than n are accepted and the rest ignored. A failure midway leaves out partly
// written, so callers read into a temporary that they drop on failure.
bool ReadVec(const json& j, float* out, int n) {
  if (j.is_number() && n >= 1) {  // a single number fills every component
    for (int i = 0; i < n; ++i) out[i] = ClampToFloat(j.get<double>());
    return true;
  }
  if (!j.is_array() || static_cast<int>(j.size()) < n) return false;
  for (int i = 0; i < n; ++i) {
    if (!j[static_cast<size_t>(i)].is_number()) return false;
    out[i] = ClampToFloat(j[static_cast<size_t>(i)].get<double>());
  }
  return true;
}

// Takes "#RRGGBB", "#RRGGBBAA", three or four numbers, or one number for all four channels, alpha
// included. c is written on success and left alone on failure.
bool ReadColor(const json& j, Vec4& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    unsigned v[4] = {0, 0, 0, 255};
    // Six digits make three passes and leave alpha at 255; eight make four. "#FF8000" gives about
    // (1, 0.5, 0, 1).
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
      std::string byte = s.substr(1 + i * 2, 2);
      char* end = nullptr;
      v[i] = static_cast<unsigned>(std::strtoul(byte.c_str(), &end, 16));
      if (!end || *end) return false;
    }
    c = Vec4(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
    return true;
  }
  if (j.is_array() && j.size() == 3) {
    float f[3];
    if (!ReadVec(j, f, 3)) return false;
    c = Vec4(f[0], f[1], f[2], 1.0f);
    return true;
  }
  float f[4];
  if (!ReadVec(j, f, 4)) return false;
  c = Vec4(f[0], f[1], f[2], f[3]);
  return true;
}

// Looks in this load's roots, then its templates, then the whole world with inactive objects. A
// root with the right name but without the child does not end the search, since several roots may
// share a name. While templates get their fields, roots is still empty, so "@Path" there cannot
// find this file's objects.
GameObject* ResolvePath(BuildContext& ctx, std::string_view path) {
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (GameObject* r : ctx.roots) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r;
    if (GameObject* g = r->FindChild(path.substr(slash + 1))) return g;
  }
  if (ctx.templates) {
    for (auto& [n, t] : *ctx.templates) {
      GameObject* r = t.get();
      if (!r || r->name() != first) continue;
      if (slash == std::string_view::npos) return r;
      if (GameObject* g = r->FindChild(path.substr(slash + 1))) return g;
    }
  }
  return ctx.world.FindIncludingInactive(path);
}

// A template of this load wins over one of the same name known to the scene manager.
GameObject* ResolveTemplate(BuildContext& ctx, std::string_view name) {
  if (ctx.templates)
    for (auto& [n, t] : *ctx.templates)
      if (n == name && t) return t.get();
  return ctx.world.scenes().FindTemplate(name);
}

// Reads fields from a JSON object into a component through its Visit declaration.
class JsonReader final : public FieldVisitor {
 public:
  // The stack holds the JSON nodes being read, innermost last; the component's own object is at
  // the bottom and stays there. The readers below leave a field untouched when its key is absent,
  // so it keeps its default or copied value.
  JsonReader(BuildContext& ctx, const json& obj, std::string where) : ctx_(ctx), where_(std::move(where)) {
    stack_.push_back({&obj, 0, false});
  }

  void Field(std::string_view n, bool& v) override {
    if (const json* j = Get(n)) {
      if (j->is_boolean())
        v = j->get<bool>();
      else if (j->is_number_integer())
        v = j->get<int>() != 0;
      else
        Bad(n, "true or false");
    }
  }
  // Whole numbers are read as double so that one outside int's range is clamped rather than
  // wrapped; 2.7 is accepted as 2.
  void Field(std::string_view n, int& v) override {
    if (const json* j = Get(n)) {
      if (j->is_number_integer())
        v = ClampToInt(j->get<double>());
      else if (j->is_number())
        v = ClampToInt(j->get<double>());
      else if (j->is_boolean())
        v = j->get<bool>() ? 1 : 0;
      else
        Bad(n, "a whole number");
    }
  }
  void Field(std::string_view n, float& v) override {
    if (const json* j = Get(n)) {
      if (j->is_number())
        v = ClampToFloat(j->get<double>());
      else
        Bad(n, "a number");
    }
  }
  void Field(std::string_view n, std::string& v) override {
    if (const json* j = Get(n)) {
      if (j->is_string())
        v = j->get<std::string>();
      else if (j->is_null())
        v.clear();
      else
        Bad(n, "a text");
    }
  }
  void Field(std::string_view n, Vec2& v) override { VecField(n, &v.x, 2); }
  void Field(std::string_view n, Vec3& v) override { VecField(n, &v.x, 3); }
  // Plain four-number vectors share the colour reader, so a list of three gets 1 as its fourth
  // value.
  void Field(std::string_view n, Vec4& v) override {
    if (const json* j = Get(n))
      if (!ReadColor(*j, v)) Bad(n, "[r, g, b, a] or \"#RRGGBB\"");
  }
  void Field(std::string_view n, Quat& v) override {
    Vec3 e;
    if (const json* j = Get(n)) {
      if (ReadVec(*j, &e.x, 3))
        v = Euler(e);
      else
        Bad(n, "euler angles [x, y, z]");
    }
  }
  void Field(std::string_view n, Ref<GameObject>& v) override {
    const json* j = Get(n);
    if (!j) return;
    if (j->is_null()) {
      v.Reset();
      return;
    }
    if (!j->is_string()) {
      Bad(n, "\"@Path\" or \"template:Name\"");
      return;
    }
    std::string s = j->get<std::string>();
    if (s.rfind("template:", 0) == 0) {
      GameObject* t = ResolveTemplate(ctx_, std::string_view(s).substr(9));
      // The failed lookup is reported and the null result still stored, so the reference does not
      // keep an old target.
      if (!t) Missing(n, s);
      v = Ref<GameObject>(t);
    } else if (!s.empty() && s[0] == '@') {
      GameObject* g = ResolvePath(ctx_, std::string_view(s).substr(1));
      if (!g) Missing(n, s);
      v = Ref<GameObject>(g);
    } else {
      Bad(n, "\"@Path\" or \"template:Name\"");
    }
  }
  void ComponentField(std::string_view n, ComponentRefAccess& access) override {
    const json* j = Get(n);
    if (!j) return;
    if (j->is_null()) {
      access.Set(nullptr);
      return;
    }
    if (!j->is_string() || j->get_ref<const std::string&>().empty() || j->get_ref<const std::string&>()[0] != '@') {
      Bad(n, "\"@Path#Type\"");
      return;
    }
    // "@Door/Hinge#Spring" splits into the path "Door/Hinge" and the type "Spring"; without '#'
    // the type is empty and the first accepted component is taken.
    std::string s = j->get<std::string>().substr(1);
    std::string type;
    if (size_t hash = s.find('#'); hash != std::string::npos) {
      type = s.substr(hash + 1);
      s.resize(hash);
    }
    GameObject* g =
        s.rfind("template:", 0) == 0 ? ResolveTemplate(ctx_, std::string_view(s).substr(9)) : ResolvePath(ctx_, s);
    if (!g) {
      Missing(n, j->get<std::string>());
      return;
    }
    Component* found = nullptr;
    for (auto& c : g->components())
      if ((type.empty() || c->TypeName() == type) && access.Accepts(c.get())) {
        found = c.get();
        break;
      }
    // When no component has exactly that type name, the first one the field accepts is taken, so
    // the name is a preference and not a filter.
    if (!found && !type.empty())
      for (auto& c : g->components())
        if (access.Accepts(c.get())) {
          found = c.get();
          break;
        }
    // Unlike an object reference, a component reference that is not found keeps its previous
    // value.
    if (!found) {
      Missing(n, j->get<std::string>());
      return;
    }
    access.Set(found);
  }
  void AssetField(std::string_view n, AssetKind kind, std::string& name, uint32_t& id) override {
    const json* j = Get(n);
    if (!j) return;
    if (j->is_null()) {
      name.clear();
      id = 0;
      return;
    }
    if (!j->is_string()) {
      Bad(n, std::string("\"") + AssetKindPrefix(kind) + ":name\"");
      return;
    }
    std::string s = j->get<std::string>();
    AssetKind k;
    std::string_view nm;
    // Both "sprite:Ball" and plain "Ball" are accepted; a text with an unknown prefix counts as a
    // plain name. A prefix of another kind leaves name and id as they were.
    if (ParseAssetRef(s, k, nm)) {
      if (k != kind) {
        Bad(n, std::string("a ") + AssetKindPrefix(kind) + " asset");
        return;
      }
      name = std::string(nm);
    } else {
      name = s;
    }
    id = ResolveAsset(kind, name);
    // The name is kept with id 0, so the component still knows what it asked for.
    if (!id) Missing(n, std::string(AssetKindPrefix(kind)) + ":" + name);
  }
  // A text is turned into its position in names: with {"Left", "Right"}, "Right" gives 1.
  void EnumField(std::string_view n, int& v, const std::vector<std::string_view>& names) override {
    const json* j = Get(n);
    if (!j) return;
    if (j->is_string()) {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == j->get_ref<const std::string&>()) {
          v = static_cast<int>(i);
          return;
        }
      Bad(n, "one of the enumeration's names");
      return;
    }
    // Get has already moved past the element of a list; in an object the index is not looked at,
    // so stepping back has no effect there.
    --stack_.back().index;  // let the int reader take the same element again
    Field(n, v);
  }
  // A false return has pushed no level, so EndList belongs to a true return; popping after a false
  // one would drop the enclosing level.
  bool BeginList(std::string_view n, size_t& count) override {
    const json* j = Get(n);
    if (!j) return false;
    if (!j->is_array()) {
      Bad(n, "a list");
      return false;
    }
    count = j->size();
    stack_.push_back({j, 0, true});
    return true;
  }
  void EndList() override { stack_.pop_back(); }
  bool BeginRecord(std::string_view n) override {
    const json* j = Get(n);
    if (!j) return false;
    if (!j->is_object()) {
      Bad(n, "an object");
      return false;
    }
    stack_.push_back({j, 0, false});
    return true;
  }
  void EndRecord() override { stack_.pop_back(); }

  // Names asked for at the component's top level, which ReadFields compares with the keys in the
  // file to find unknown ones.
  std::vector<std::string> visited;

 private:
  struct Level {
    const json* node;
    size_t index;  // next element when a list
    bool list;
  };
  // In a list the name is ignored and the next element is handed out; in an object the name is
  // looked up. At the component's top level a match in the nested "fields" object wins over a key
  // beside it.
  const json* Get(std::string_view name) {
    Level& l = stack_.back();
    if (l.list) {
      if (l.index >= l.node->size()) return nullptr;
      return &(*l.node)[l.index++];
    }
    if (stack_.size() == 1) {
      visited.emplace_back(name);
      // "type" and "enabled" name the component itself; a field of that name is given
      // in a nested "fields" object, which may hold any other field too.
      if (auto f = l.node->find("fields"); f != l.node->end() && f->is_object())
        if (auto it = f->find(std::string(name)); it != f->end()) return &*it;
      if (name == "type" || name == "enabled" || name == "fields") return nullptr;
    }
    auto it = l.node->find(std::string(name));
    return it == l.node->end() ? nullptr : &*it;
  }
  void VecField(std::string_view n, float* out, int count) {
    if (const json* j = Get(n)) {
      // Reading into a temporary keeps the field whole if the list turns out bad halfway.
      float tmp[4];
      if (ReadVec(*j, tmp, count))
        for (int i = 0; i < count; ++i) out[i] = tmp[i];
      else
        Bad(n, "a list of " + std::to_string(count) + " numbers");
    }
  }
  void Bad(std::string_view n, const std::string& expected) {
    LogError("scene file ", ctx_.label, ": object '", where_, "': field '",
             n.empty() ? std::string_view("[element]") : n, "': expected ", expected);
  }
  void Missing(std::string_view n, const std::string& what) {
    LogWarning("scene file ", ctx_.label, ": object '", where_, "': field '", n, "': ", what, " not found");
  }

  BuildContext& ctx_;
  std::string where_;
  std::vector<Level> stack_;
};

// The component must already be attached, since messages take its object's path. The visited names
// are complete after Visit, so unknown keys are checked last; the check covers the top level and
// "fields", not nested records.
void ReadFields(BuildContext& ctx, Component* c, const json& fields) {
  JsonReader reader(ctx, fields, c->gameObject()->Path() + "#" + std::string(c->TypeName()));
  c->Visit(reader);
  auto warnUnknown = [&](const json& obj, bool top) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& key = it.key();
      if (top && (key == "type" || key == "enabled" || key == "fields")) continue;
      bool seen = false;
      for (auto& v : reader.visited)
        if (v == key) {
          seen = true;
          break;
        }
      if (!seen)
        LogWarning("scene file ", ctx.label, ": object '", c->gameObject()->Path(), "': unknown field '", key, "' of ",
                   c->TypeName());
    }
  };
  warnUnknown(fields, true);
  if (auto f = fields.find("fields"); f != fields.end() && f->is_object()) warnUnknown(*f, false);
}

void ApplyTransform(BuildContext& ctx, GameObject* g, const json& j, const Vec3& offset) {
  Transform& t = g->transform();
  float v[3];
  // Starting from the current position lets a template instance without "position" keep its own;
  // the offset is added in either case. A template at (0, 1, 0) repeated with offset (2, 0, 0)
  // lands at (2, 1, 0).
  Vec3 pos = t.localPosition();
  if (auto it = j.find("position"); it != j.end()) {
    if (ReadVec(*it, v, 3))
      pos = Vec3(v[0], v[1], v[2]);
    else
      LogError("scene file ", ctx.label, ": object '", g->Path(), "': field 'position': expected [x, y, z]");
  }
  t.SetLocalPosition(pos + offset);
  if (auto it = j.find("rotation"); it != j.end()) {
    if (ReadVec(*it, v, 3))
      t.SetLocalRotation(Euler(Vec3(v[0], v[1], v[2])));
    else
      LogError("scene file ", ctx.label, ": object '", g->Path(),
               "': field 'rotation': expected euler angles [x, y, z]");
  }
  if (auto it = j.find("scale"); it != j.end()) {
    if (ReadVec(*it, v, 3))
      t.SetLocalScale(Vec3(v[0], v[1], v[2]));
    else
      LogError("scene file ", ctx.label, ": object '", g->Path(), "': field 'scale': expected [x, y, z] or a number");
  }
}

// "Brick_{x}_{y}" with x 3 and y 1 becomes "Brick_3_1". The search restarts at the front after
// each replacement and ends because inserted digits cannot form a new key.
std::string SubstituteIndex(std::string name, int i, int x, int y, int z) {
  auto rep = [&](const std::string& key, int value) {
    for (size_t p; (p = name.find(key)) != std::string::npos;) name.replace(p, key.size(), std::to_string(value));
  };
  rep("{i}", i);
  rep("{x}", x);
  rep("{y}", y);
  rep("{z}", z);
  return name;
}

void BuildObject(BuildContext& ctx, const json& j, GameObject* parent, int scene, const std::string& nameOverride,
                 const Vec3& offset, std::vector<GameObject*>* made);

// Turns one JSON entry into zero or more objects. made, if given, receives the objects built from
// the entry itself, not their children.
void BuildEntry(BuildContext& ctx, const json& j, GameObject* parent, int scene, std::vector<GameObject*>* made) {
  if (!j.is_object()) {
    LogError("scene file ", ctx.label, ": an entry under '", parent ? parent->Path() : std::string("<root>"),
             "' is not an object");
    return;
  }
  std::string name = "GameObject";
  if (auto it = j.find("name"); it != j.end()) {
    if (it->is_string())
      name = it->get<std::string>();
    else
      LogError("scene file ", ctx.label, ": an entry under '", parent ? parent->Path() : std::string("<root>"),
               "': field 'name': expected a text");
  }
  if (auto rep = j.find("repeat"); rep != j.end()) {
    float count[3] = {1, 1, 1}, step[3] = {0, 0, 0};
    // A single number fills all three counts, so "count": 3 means 27 copies; a row is [3, 1, 1].
    bool ok = rep->is_object() && rep->contains("count") && ReadVec((*rep)["count"], count, 3);
    if (ok && rep->contains("step")) ok = ReadVec((*rep)["step"], step, 3);
    int nx = ClampToInt(count[0]), ny = ClampToInt(count[1]), nz = ClampToInt(count[2]);
    // Each count is bounded before they are multiplied, and the product is taken as long long,
    // where the largest, 100000 cubed, fits.
    if (!ok || nx < 0 || ny < 0 || nz < 0 || nx > 100000 || ny > 100000 || nz > 100000 ||
        static_cast<long long>(nx) * ny * nz > 100000) {
      LogError("scene file ", ctx.label, ": object '", name,
               "': field 'repeat': expected {\"count\": [x, y, z], \"step\": [dx, dy, dz]} with at most 100000 copies");
      return;
    }
    int i = 0;
    // x runs fastest, then y, then z: with count [3, 2, 1] the copy at x 1, y 1 has {i} 4. A count
    // of 0 builds nothing.
    for (int z = 0; z < nz; ++z)
      for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x, ++i)
          BuildObject(ctx, j, parent, scene, SubstituteIndex(name, i, x, y, z),
                      Vec3(x * step[0], y * step[1], z * step[2]), made);
    return;
  }
  BuildObject(ctx, j, parent, scene, name, Vec3(0.0f), made);
}

void BuildObject(BuildContext& ctx, const json& j, GameObject* parent, int scene, const std::string& name,
                 const Vec3& offset, std::vector<GameObject*>* made) {
  if (!WithinObjectLimit(ctx, name)) return;
  GameObject* g = nullptr;
  if (auto tpl = j.find("template"); tpl != j.end()) {
    GameObject* proto = tpl->is_string() ? ResolveTemplate(ctx, tpl->get<std::string>()) : nullptr;
    if (!proto) {
      LogError("scene file ", ctx.label, ": object '", name, "': template '",
               tpl->is_string() ? tpl->get<std::string>() : "?", "' not found");
      return;
    }
    // Instantiate puts a copy without a parent, or one under a template, into the active scene, so
    // that is switched to the wanted scene for the call and put back.
    int saved = ctx.world.activeSceneHandle();
    ctx.world.SetActiveSceneHandle(scene);
    g = ctx.world.Instantiate(proto, parent);
    ctx.world.SetActiveSceneHandle(saved);
    g->SetName(name);
    // Overrides are queued because they may refer to objects that are not built yet.
    if (j.contains("overrides")) ctx.overrideWork.emplace_back(g, &j["overrides"]);
  } else {
    g = ctx.world.CreateDetached(name, parent, scene);
  }
  if (made) made->push_back(g);
  if (auto it = j.find("tag"); it != j.end() && it->is_string()) g->SetTag(it->get<std::string>());
  if (auto it = j.find("layer"); it != j.end() && it->is_number_integer()) g->SetLayer(it->get<int>());
  if (auto it = j.find("active"); it != j.end()) {
    if (it->is_boolean())
      g->SetActive(it->get<bool>());
    else
      LogError("scene file ", ctx.label, ": object '", g->Path(), "': field 'active': expected true or false");
  }
  ApplyTransform(ctx, g, j, offset);

  if (auto comps = j.find("components"); comps != j.end()) {
    if (!comps->is_array()) {
      LogError("scene file ", ctx.label, ": object '", g->Path(), "': field 'components': expected a list");
    } else {
      for (const json& cj : *comps) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          LogError("scene file ", ctx.label, ": object '", g->Path(), "': a component has no \"type\"");
          continue;
        }
        std::string type = cj["type"].get<std::string>();
        std::unique_ptr<Component> c = CreateComponent(type);
        if (!c) {
          LogError("scene file ", ctx.label, ": object '", g->Path(), "': unknown component type '", type, "'");
          continue;
        }
        if (auto e = cj.find("enabled"); e != cj.end() && e->is_boolean() && !e->get<bool>()) c->SetEnabled(false);
        // On a template instance these components are added to the ones it copied. The object
        // takes ownership, and the queue keeps a plain pointer.
        Component* raw = g->AddComponentPtr(std::move(c));
        ctx.fieldWork.emplace_back(raw, &cj);
      }
    }
  }
  if (auto kids = j.find("children"); kids != j.end()) {
    if (!kids->is_array()) {
      LogError("scene file ", ctx.label, ": object '", g->Path(), "': field 'children': expected a list");
    } else {
      for (const json& k : *kids) BuildEntry(ctx, k, g, scene, nullptr);
    }
  }
}

// A key without '#' names a component on g itself here, whereas in a scene file's own "overrides"
// it names an entry. Fields not listed keep the values copied from the template.
void ApplyOverrides(BuildContext& ctx, GameObject* g, const json& overrides) {
  if (!overrides.is_object()) return;
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    // Keys are "Type" for the object itself or "Child/Path#Type".
    std::string key = it.key();
    GameObject* target = g;
    std::string type = key;
    if (size_t hash = key.find('#'); hash != std::string::npos) {
      target = g->FindChild(key.substr(0, hash));
      type = key.substr(hash + 1);
    }
    Component* c = target ? target->GetComponentByType(type) : nullptr;
    if (!c) {
      LogError("scene file ", ctx.label, ": object '", g->Path(), "': override '", key, "' names no component");
      continue;
    }
    ReadFields(ctx, c, it.value());
  }
}

}  // namespace

void PrefetchSceneAssets(const SceneData& data) { CollectAssetStrings(data.root); }

// Builds in two rounds, templates first and then objects, each round creating its objects before
// it reads fields and applies overrides. The result holds the top-level objects in file order,
// repeat copies included.
std::vector<GameObject*> BuildScene(World& world, const SceneData& data, int sceneHandle,
                                    std::vector<std::pair<std::string, Ref<GameObject>>>* templatesOut) {
  std::vector<std::pair<std::string, Ref<GameObject>>> localTemplates;
  // Without a caller's list the templates are kept locally and can be found by name through ctx
  // for this call.
  BuildContext ctx{world, data.label, sceneHandle, {}, templatesOut ? templatesOut : &localTemplates, {}, {}};
  // The allowance is on top of what the world holds: with 250 objects present the limit is 100250.
  ctx.objectLimit = world.objectCount() + kMaxObjectsPerScene;
  world.BeginBatch();
  if (auto tpls = data.root.find("templates"); tpls != data.root.end()) {
    if (!tpls->is_array()) {
      LogError("scene file ", data.label, ": \"templates\" is not a list");
    } else {
      for (const json& t : *tpls) {
        std::vector<GameObject*> made;
        BuildEntry(ctx, t, nullptr, GameObject::kPrototypeScene, &made);
        for (GameObject* m : made) {
          m->SetTemplateScene(sceneHandle);
          ctx.templates->emplace_back(m->name(), Ref<GameObject>(m));
        }
      }
    }
    // Templates get their fields before any instance copies them.
    for (auto& [c, j] : ctx.fieldWork) ReadFields(ctx, c, *j);
    for (auto& [g, j] : ctx.overrideWork) ApplyOverrides(ctx, g, *j);
    // Without clearing, the round below would read the template fields and overrides a second
    // time.
    ctx.fieldWork.clear();
    ctx.overrideWork.clear();
  }
  if (auto objs = data.root.find("objects"); objs != data.root.end() && objs->is_array()) {
    for (const json& o : *objs) BuildEntry(ctx, o, nullptr, sceneHandle, &ctx.roots);
  }
  // By now the roots and their children exist, so references resolve whether they point up or down
  // the file.
  for (auto& [c, j] : ctx.fieldWork) ReadFields(ctx, c, *j);
  // Overrides come after the plain fields, so they have the last word.
  for (auto& [g, j] : ctx.overrideWork) ApplyOverrides(ctx, g, *j);
  world.EndBatch();
  return ctx.roots;
}

}  // namespace engine
