// Material: named properties, copies, and materials loaded by name from asset files.
#include "engine/render/Material.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

namespace engine {
namespace {
// Keeps each material's shader inputs in a list searched by name, and hands out numeric ids
// through one process-wide table. The property setters go through Upsert, which raises the version
// and returns the entry to write. FindMaterial tries the table, then a JSON file, then a built-in
// default, and registers the result so that the next lookup of that name ends at the table. The
// table's mutex guards its containers, not the properties of the materials in them.
std::atomic<uint64_t> gNextUid{1};

struct ShaderName {
  ShaderKind kind;
  const char* name;
};
// Read in both directions, so a new ShaderKind needs a row here: without one its name comes back
// as "lit" and no file can ask for it.
constexpr ShaderName kShaderNames[] = {{ShaderKind::Unlit, "unlit"},      {ShaderKind::Lit, "lit"},
                                       {ShaderKind::Sprite, "sprite"},    {ShaderKind::Neon, "neon"},
                                       {ShaderKind::Water, "water"},      {ShaderKind::Line, "line"},
                                       {ShaderKind::Particle, "particle"}};
}  // namespace

const char* ShaderKindName(ShaderKind k) {
  for (const auto& s : kShaderNames)
    if (s.kind == k) return s.name;
  return "lit";
}

// out is left untouched on failure; LoadMaterialFile relies on this to keep its lit default.
bool ParseShaderKind(std::string_view name, ShaderKind& out) {
  for (const auto& s : kShaderNames)
    if (name == s.name) {
      out = s.kind;
      return true;
    }
  return false;
}

Material::Material() : uid_(gNextUid++) {}

MaterialPtr Material::Create(ShaderKind shader) {
  auto m = std::make_shared<Material>();
  m->shader_ = shader;
  // These kinds start blended and in the transparent pass; the others keep the header's Opaque and
  // queue 2000.
  if (shader == ShaderKind::Sprite || shader == ShaderKind::Line || shader == ShaderKind::Particle) {
    m->blend = BlendMode::Alpha;
    m->renderQueue = 3000;
  }
  return m;
}

// The copy constructor also copies the identity fields, so they are reset here: a shared uid would
// make two objects look like one, and a kept assetId would lead back to the original. Textures
// stay shared, as only their pointers are copied.
MaterialPtr Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  m->uid_ = gNextUid++;
  m->version_ = 1;
  m->assetId = 0;
  return m;
}

// The result points into props_, so adding a property can invalidate it.
Material::Property* Material::Find(std::string_view n) {
  if (n == "_MainTex") n = mainTextureName_;
  for (auto& p : props_)
    if (p.name == n) return &p;
  return nullptr;
}
const Material::Property* Material::Find(std::string_view n) const { return const_cast<Material*>(this)->Find(n); }

// The version goes up even when the value written is the same. Write through the returned
// reference before adding another property, since push_back may move the list.
Material::Property& Material::Upsert(std::string_view n, Property::Type type) {
  Touch();
  if (Property* p = Find(n)) {
    p->type = type;
    return *p;
  }
  props_.push_back(
      Property{std::string(n == "_MainTex" ? std::string_view(mainTextureName_) : n), type, Vec4(0.0f), nullptr});
  return props_.back();
}

void Material::SetColor(std::string_view n, const Color& c) { Upsert(n, Property::Type::Color).value = c; }
void Material::SetFloat(std::string_view n, float f) { Upsert(n, Property::Type::Float).value = Vec4(f, 0, 0, 0); }
void Material::SetVector(std::string_view n, const Vec4& v) { Upsert(n, Property::Type::Vector).value = v; }
void Material::SetTexture(std::string_view n, TexturePtr t) {
  Upsert(n, Property::Type::Texture).texture = std::move(t);
}

// The numeric types share one Vec4, so a property set with SetFloat to 0.5 reads here as (0.5, 0,
// 0, 0).
Color Material::GetColor(std::string_view n) const {
  const Property* p = Find(n);
  return p && p->type != Property::Type::Texture ? p->value : Color(1.0f);
}
float Material::GetFloat(std::string_view n) const {
  const Property* p = Find(n);
  return p && p->type != Property::Type::Texture ? p->value.x : 0.0f;
}
Vec4 Material::GetVector(std::string_view n) const {
  const Property* p = Find(n);
  return p && p->type != Property::Type::Texture ? p->value : Vec4(0.0f);
}
TexturePtr Material::GetTexture(std::string_view n) const {
  const Property* p = Find(n);
  return p ? p->texture : nullptr;
}
bool Material::HasProperty(std::string_view n) const { return Find(n) != nullptr; }
TexturePtr Material::mainTexture() const { return GetTexture(mainTextureName_); }
void Material::SetMainTexture(TexturePtr t) { SetTexture(mainTextureName_, std::move(t)); }

// --- named materials ---
namespace {
// Ids are indexes into byId, which only grows, so an id is not reused; slot 0 holds an empty
// pointer so that 0 can mean no material. byId does not keep materials alive, named does.
struct MaterialTable {
  std::mutex mutex;
  std::vector<std::weak_ptr<Material>> byId{std::weak_ptr<Material>()};
  std::vector<MaterialPtr> named;
  std::map<std::string, uint32_t, std::less<>> byName;
};
MaterialTable& Table() {
  static MaterialTable t;
  return t;
}

bool ParseColorText(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  // "#FF8040" gives (7 - 1) / 2 = 3 pairs, 255, 128 and 64, and alpha stays 255; nine characters
  // give a fourth pair for alpha.
  for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    try {
      v[i] = unsigned(std::stoul(s.substr(1 + i * 2, 2), nullptr, 16));
    } catch (...) { return false; }
  }
  out = ColorRGBA8(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
  return true;
}

MaterialPtr LoadMaterialFile(std::string_view name) {
  // With no dots or separators in the name, the path stays inside the materials folder.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) {
      LogError("material name is not valid: \"", name, "\"");
      return nullptr;
    }
  std::filesystem::path path = std::filesystem::path(AssetsDir()) / "materials" / (std::string(name) + ".json");
  std::string text, why;
  if (!ReadFileText(path.string(), text, &why)) {
    // A missing file is not logged here because FindMaterial may still have a default for the
    // name.
    if (why != "not found") LogError("material file ", path.string(), " ", why);
    return nullptr;
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    LogError("material file is not a JSON object: ", path.string());
    return nullptr;
  }
  ShaderKind kind = ShaderKind::Lit;
  if (auto it = j.find("shader"); it != j.end()) {
    if (!it->is_string() || !ParseShaderKind(it->get<std::string>(), kind))
      LogError(path.string(), ": unknown shader ", it->dump(), "; using lit");
  }
  auto m = Material::Create(kind);
  m->name = std::string(name);
  // nlohmann::json walks an object's keys in sorted order, whatever the file's order, so
  // "renderQueue" is applied before "transparent": a queue of 2000 with transparent true ends at
  // 3000, while 2600 stays.
  for (auto& [key, val] : j.items()) {
    if (key == "shader") continue;
    if (key == "transparent" && val.is_boolean()) {
      m->blend = val.get<bool>() ? BlendMode::Alpha : BlendMode::Opaque;
      if (val.get<bool>() && m->renderQueue < 2500) m->renderQueue = 3000;
    } else if (key == "additive" && val.is_boolean() && val.get<bool>()) {
      m->blend = BlendMode::Additive;
      if (m->renderQueue < 2500) m->renderQueue = 3000;
    } else if (key == "renderQueue" && val.is_number_integer()) {
      m->renderQueue = val.get<int>();
    } else if (key == "doubleSided" && val.is_boolean()) {
      m->doubleSided = val.get<bool>();
    } else if (key == "mainTexture" && val.is_string()) {
      m->SetMainTextureName(val.get<std::string>());
    } else if (val.is_number()) {
      m->SetFloat(key, val.get<float>());
    } else if (val.is_string()) {
      std::string s = val.get<std::string>();
      Color c;
      AssetKind k;
      std::string_view spriteName;
      if (ParseColorText(s, c)) {
        m->SetColor(key, c);
      } else if (ParseAssetRef(s, k, spriteName) && k == AssetKind::Sprite) {
        if (const Sprite* sp = SpriteById(FindSprite(spriteName))) m->SetTexture(key, sp->texture);
      } else {
        LogError(path.string(), ": \"", key, "\" value ", val.dump(), " is not a colour or sprite");
      }
    } else if (val.is_array() && val.size() >= 2 && val.size() <= 4) {
      // Components left out keep these values: [2, 3] becomes (2, 3, 0, 1).
      Vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
      bool ok = true;
      for (size_t i = 0; i < val.size(); ++i) {
        if (!val[i].is_number()) {
          ok = false;
          break;
        }
        v[int(i)] = val[i].get<float>();
      }
      if (!ok)
        LogError(path.string(), ": \"", key, "\" needs numbers");
      else if (key.find("Color") != std::string::npos)
        m->SetColor(key, v);
      else
        m->SetVector(key, v);
    } else {
      LogError(path.string(), ": \"", key, "\" has an unsupported value");
    }
  }
  return m;
}

struct AssetKindRegistration {
  AssetKindRegistration() {
    RegisterAssetKind(AssetKind::Material, AssetResolver{[](std::string_view n) { return FindMaterial(n); }, {}});
  }
} const gRegisterMaterials;
}  // namespace

uint32_t RegisterMaterial(MaterialPtr m) {
  if (!m) return 0;
  MaterialTable& t = Table();
  std::lock_guard lock(t.mutex);
  if (!m->assetId) {
    t.byId.push_back(m);
    m->assetId = uint32_t(t.byId.size() - 1);
  }
  // This strong reference keeps the material for the run. If a name is registered again, the name
  // moves to the newer id and the older id still resolves.
  t.named.push_back(m);
  if (!m->name.empty()) t.byName[m->name] = m->assetId;
  return m->assetId;
}

// Adds only a weak entry, so the id outlives the material and MaterialById then returns null.
uint32_t MaterialIdOf(const MaterialPtr& m) {
  if (!m) return 0;
  if (m->assetId) return m->assetId;
  MaterialTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.byId.push_back(m);
  m->assetId = uint32_t(t.byId.size() - 1);
  return m->assetId;
}

uint32_t FindMaterial(std::string_view name) {
  MaterialTable& t = Table();
  {
    // The lock must end with this block: RegisterMaterial takes the same non-recursive mutex
    // below.
    std::lock_guard lock(t.mutex);
    auto it = t.byName.find(name);
    if (it != t.byName.end()) return it->second;
  }
  MaterialPtr m = LoadMaterialFile(name);
  if (!m) {
    // Built-in defaults keep scenes drawable before their material files exist.
    ShaderKind k;
    // "default_lit" leaves "lit" to parse. A name that fails here is not remembered, so the next
    // lookup tries the file again.
    if (name.substr(0, 8) == "default_" && ParseShaderKind(name.substr(8), k)) {
      m = Material::Create(k);
      m->name = std::string(name);
    } else {
      LogError("material not found: \"", name, "\"");
      return 0;
    }
  }
  return RegisterMaterial(m);
}

MaterialPtr MaterialById(uint32_t id) {
  MaterialTable& t = Table();
  std::lock_guard lock(t.mutex);
  return id < t.byId.size() ? t.byId[id].lock() : nullptr;
}

}  // namespace engine
