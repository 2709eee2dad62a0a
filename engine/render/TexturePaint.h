// TexturePaint: stamping pictures into a texture, as paint that stays there.
//
//   engine::StampDef def;
//   def.center = {400, 300};          // target pixel where the sprite's pivot lands
//   def.rotation = 35;                // degrees, counter-clockwise
//   def.scale = {0.8f, 0.8f};         // target pixels per source pixel
//   def.tint = engine::Color(1, 0.2f, 0.3f, 1);
//   engine::PixelRect r = engine::StampSprite(*wall, *splatSprite, def);
//
// The source is sampled bilinearly (its region only; outside it is transparent), tinted
// by multiplication and laid over the target with straight-alpha source-over, so a
// stamp on a transparent layer keeps its own colour and a stamp over paint covers it.
// Only the rectangle the stamp touched becomes dirty (one small upload on the next
// draw); the call allocates nothing. A source and target that are the same texture, an
// empty region or a scale that is zero or not finite stamps nothing.
//
// Dependencies: engine/render/Texture and Sprite only (CPU work, no GPU calls).
#pragma once
#include "engine/math/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

struct StampDef {
  Vec2 center{0.0f};       // target pixel (origin bottom left) under the source's pivot
  float rotation = 0.0f;   // degrees, counter-clockwise
  Vec2 scale{1.0f, 1.0f};  // target pixels per source pixel, along the source's x and y
  Color tint{1.0f};        // multiplies the source's colour and alpha
};

// A rectangle of pixels, origin bottom left; empty when w or h is 0.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// Stamps the region `sourceRect` (x, y, w, h in source pixels; zero = the whole
// texture) whose pivot is `pivot` (fraction of the region). Returns what it touched.
PixelRect StampTexture(Texture& target, const Texture& source, Vec4 sourceRect, Vec2 pivot, const StampDef& def);
// The same for a sprite's region and pivot.
PixelRect StampSprite(Texture& target, const Sprite& sprite, const StampDef& def);

}  // namespace engine
