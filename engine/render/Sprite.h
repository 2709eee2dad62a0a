// Sprite: a region of a texture with a pivot, a scale (pixels per unit) and an optional
// 9-slice border, drawn by SpriteRenderer in the world and by the UI overlay on screen.
//
//   uint32_t id = engine::FindSprite("panel_rounded");   // generated sprite, 0 when missing
//   const engine::Sprite* s = engine::SpriteById(id);
//   auto pic = engine::CreateSprite(texture, {0, 0, w, h}, {0.5f, 0.5f}, 100.0f);
//
// Scene files refer to generated sprites as "sprite:NAME": the render module registers the
// Sprite asset kind, which loads GENERATED/sprites/NAME.png and its optional NAME.json
// ({"pivot": [x, y], "pixelsPerUnit": f, "border": [left, bottom, right, top]}) once and
// keeps it for the run. Ids are process-wide and never reused; runtime sprites (a gallery
// picture) get one through RegisterSprite.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Sprite {
  std::string name;
  TexturePtr texture;
  Vec4 rect{0.0f};         // x, y, w, h in texture pixels, origin bottom left
  Vec2 pivot{0.5f, 0.5f};  // fraction of rect: (0, 0) bottom left, (1, 1) top right
  float pixelsPerUnit = 100.0f;
  Vec4 border{0.0f};  // 9-slice insets in pixels: left, bottom, right, top

  Vec4 uvRect() const;  // u0, v0, u1, v1
  Vec2 worldSize() const { return Vec2(rect.z, rect.w) / pixelsPerUnit; }
  bool sliced() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};
using SpritePtr = std::shared_ptr<Sprite>;

// A sprite over a whole texture when rect is zero.
SpritePtr CreateSprite(TexturePtr texture, Vec4 rect = Vec4(0.0f), Vec2 pivot = Vec2(0.5f),
                       float pixelsPerUnit = 100.0f, std::string name = {});
uint32_t RegisterSprite(SpritePtr sprite);           // id for SpriteAsset fields
uint32_t FindSprite(std::string_view name);          // registered or generated; 0 + log when missing
uint32_t FindSpriteIfLoaded(std::string_view name);  // 0 when not loaded; never loads or logs
const Sprite* SpriteById(uint32_t id);               // nullptr for 0 or unknown
SpritePtr SpriteSharedById(uint32_t id);
// Loader-thread safe: decodes a generated sprite ahead of FindSprite.
void PrefetchSprite(std::string_view name);

}  // namespace engine
