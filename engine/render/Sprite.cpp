// Sprite registry: generated sprites loaded by name on demand, runtime sprites by id.
#include "engine/render/Sprite.h"

#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Turns sprite names into ids, and ids into sprites, through one process-wide table guarded by its
// mutex. An id is an index into byId, which only ever grows. FindSprite tries byName, then takes
// over a prefetched sprite, then loads from disk, and files the result under a new id;
// RegisterSprite adds a caller's sprite without a name entry. Files are read and decoded with the
// mutex released, so FindSprite looks the name up again before it adds anything.
struct SpriteTable {
  std::mutex mutex;
  std::vector<SpritePtr> byId{nullptr};  // id 0 = none
  std::map<std::string, uint32_t, std::less<>> byName;
  std::map<std::string, SpritePtr, std::less<>> prefetched;  // decoded on the loader thread
};
SpriteTable& Table() {
  static SpriteTable t;
  return t;
}

// Names are paths below the sprites folder ("Btn_Sprites/Bubble"): letters, digits,
// '_', '-', ' ', '.', '/' with no empty, "." or ".." parts.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '/' || name.back() == '/') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/' || c == ' '))
      return false;
  size_t start = 0;
  // Checks each part between slashes: "a//b" gives "a", then an empty part, and fails. A ".." part
  // would let the joined path climb out of the sprites folder.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Reads GENERATED/sprites/NAME.webp (else NAME.png) and NAME.json; nullptr when missing
// or damaged.
SpritePtr LoadGenerated(std::string_view name) {
  if (!ValidName(name)) {
    LogError("sprite name is not valid: \"", name, "\"");
    return nullptr;
  }
  std::filesystem::path dir = std::filesystem::path(GeneratedDir()) / "sprites";
  std::string base(name);
  const std::filesystem::path webp = dir / (base + ".webp");
  std::error_code ec;
  // An error from exists() counts as "no WebP", so the PNG is tried. A WebP that exists but does
  // not load gives nullptr without trying the PNG.
  TexturePtr tex = std::filesystem::exists(webp, ec) ? Texture::LoadWebP(webp.string())
                                                     : Texture::LoadPNG((dir / (base + ".png")).string());
  if (!tex) return nullptr;
  tex->name = base;
  // Most sprites are only drawn: their CPU copy goes once the GPU has them (a toy that
  // reads or paints one gets it back from the file).
  tex->DropPixelsAfterUpload();
  // The zero rect makes CreateSprite cover the whole texture; these defaults stand wherever the
  // JSON gives no usable value.
  auto s = CreateSprite(tex, Vec4(0.0f), Vec2(0.5f), 100.0f, base);
  std::string meta, why;
  if (!ReadFileText((dir / (base + ".json")).string(), meta, &why)) {
    if (why != "not found") LogWarning("sprite ", base, ".json ", why, "; defaults used");
  } else {
    // With exceptions off, bad JSON gives a discarded value, which is tested below before vec
    // runs.
    nlohmann::json j = nlohmann::json::parse(meta, nullptr, false);
    // Writes n floats in a row from out, so the vector's components must lie in order from x. A
    // missing key or wrong length keeps the default; an element that is not a number keeps just
    // its own: pivot [0.2, "a"] gives (0.2, 0.5).
    auto vec = [&](const char* key, float* out, size_t n) {
      auto it = j.find(key);
      if (it == j.end()) return;
      if (!it->is_array() || it->size() != n) {
        LogWarning("sprite ", base, ".json: \"", key, "\" needs ", n, " numbers");
        return;
      }
      for (size_t i = 0; i < n; ++i)
        if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
    };
    if (j.is_discarded() || !j.is_object()) {
      LogWarning("sprite ", base, ".json is not a JSON object; defaults used");
    } else {
      vec("pivot", &s->pivot.x, 2);
      vec("border", &s->border.x, 4);
      vec("rect", &s->rect.x, 4);
      auto ppu = j.find("pixelsPerUnit");
      // Zero or less is ignored because worldSize() divides by this value.
      if (ppu != j.end() && ppu->is_number() && ppu->get<float>() > 0.0f) s->pixelsPerUnit = ppu->get<float>();
      auto filter = j.find("filter");
      if (filter != j.end() && filter->is_string() && *filter == "nearest") tex->filter = TextureFilter::Nearest;
      auto wrap = j.find("wrap");
      if (wrap != j.end() && wrap->is_string() && *wrap == "repeat") tex->wrap = TextureWrap::Repeat;
    }
  }
  return s;
}

struct AssetKindRegistration {
  AssetKindRegistration() {
    RegisterAssetKind(AssetKind::Sprite, AssetResolver{[](std::string_view n) { return FindSprite(n); },
                                                       [](std::string_view n) { PrefetchSprite(n); }});
  }
} const gRegisterSprites;

}  // namespace

// Scales the pixel rect to 0..1, with z and w as width and height: (64, 0, 32, 32) in a 128x64
// texture gives (0.5, 0, 0.75, 0.5).
Vec4 Sprite::uvRect() const {
  if (!texture) return Vec4(0, 0, 1, 1);
  float w = float(texture->width()), h = float(texture->height());
  return Vec4(rect.x / w, rect.y / h, (rect.x + rect.z) / w, (rect.y + rect.w) / h);
}

SpritePtr CreateSprite(TexturePtr texture, Vec4 rect, Vec2 pivot, float pixelsPerUnit, std::string name) {
  auto s = std::make_shared<Sprite>();
  // Must run before the texture pointer is moved from below. The width alone decides whether the
  // whole texture is used.
  if (texture && rect.z <= 0.0f) rect = Vec4(0, 0, float(texture->width()), float(texture->height()));
  s->texture = std::move(texture);
  s->rect = rect;
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
  s->name = std::move(name);
  return s;
}

uint32_t RegisterSprite(SpritePtr sprite) {
  if (!sprite) return 0;
  SpriteTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.byId.push_back(std::move(sprite));
  return uint32_t(t.byId.size() - 1);
}

void PrefetchSprite(std::string_view name) {
  SpriteTable& t = Table();
  {
    std::lock_guard lock(t.mutex);
    // A sprite that is registered or already decoded needs no second read.
    if (t.byName.count(name) || t.prefetched.count(name)) return;
  }
  SpritePtr s = LoadGenerated(name);
  if (!s) return;
  std::lock_guard lock(t.mutex);
  t.prefetched.emplace(std::string(name), std::move(s));
}

uint32_t FindSprite(std::string_view name) {
  SpriteTable& t = Table();
  SpritePtr s;
  {
    std::lock_guard lock(t.mutex);
    auto it = t.byName.find(name);
    if (it != t.byName.end()) return it->second;
    auto pf = t.prefetched.find(name);
    if (pf != t.prefetched.end()) {
      s = pf->second;
      t.prefetched.erase(pf);
    }
  }
  if (!s) s = LoadGenerated(name);
  // A failure is not remembered: the next call for the same name goes to the disk and logs again.
  if (!s) {
    LogError("sprite not found: \"", name, "\"");
    return 0;
  }
  std::lock_guard lock(t.mutex);
  // Another thread may have added the name while the mutex was free; its id wins and this copy is
  // dropped, so a name keeps one id.
  auto it = t.byName.find(name);
  if (it != t.byName.end()) return it->second;
  t.byId.push_back(std::move(s));
  uint32_t id = uint32_t(t.byId.size() - 1);
  t.byName.emplace(std::string(name), id);
  return id;
}

// A sprite that is merely prefetched still gives 0 here, as it has no id until FindSprite takes
// it.
uint32_t FindSpriteIfLoaded(std::string_view name) {
  SpriteTable& t = Table();
  std::lock_guard lock(t.mutex);
  auto it = t.byName.find(name);
  return it == t.byName.end() ? 0 : it->second;
}

SpritePtr SpriteSharedById(uint32_t id) {
  SpriteTable& t = Table();
  std::lock_guard lock(t.mutex);
  return id < t.byId.size() ? t.byId[id] : nullptr;
}

// The raw pointer stays valid after the unlock: byId keeps its owner, and growing the vector moves
// the shared pointers, not the sprites.
const Sprite* SpriteById(uint32_t id) {
  SpriteTable& t = Table();
  std::lock_guard lock(t.mutex);
  return id < t.byId.size() ? t.byId[id].get() : nullptr;
}

}  // namespace engine
