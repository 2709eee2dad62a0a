#include "toys/paint_ball/WallPaint.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"
#include "engine/render/TexturePaint.h"

namespace PaintBall {

ENGINE_REGISTER_COMPONENT(WallPaint);

namespace {
// Drips start inside the splat's lower half and run down a random length.
constexpr float kDripSpread = 0.12f;   // of the splat's width, either side of its centre
constexpr float kDripStartMin = 0.0f;  // below the centre, of the splat's height
constexpr float kDripStartMax = 0.08f;
constexpr float kDripWidthScale = 1.1f;  // of the splat's scale
constexpr float kDripLengthMin = 0.5f;
constexpr float kDripLengthMax = 1.25f;
}  // namespace

void WallPaint::Visit(engine::FieldVisitor& v) {
  v.Field("pixelsPerUnit", pixelsPerUnit);
  v.Field("drips", drips);
  v.Field("maxDrips", maxDrips);
}

void WallPaint::Awake() {
  if (!(pixelsPerUnit >= 4.0f && pixelsPerUnit <= 512.0f)) {
    engine::LogWarning("WallPaint '", gameObject()->Path(), "': pixelsPerUnit ", pixelsPerUnit,
                       " is out of range (4..512); 64 is used");
    pixelsPerUnit = 64.0f;
  }
  maxDrips = std::clamp(maxDrips, 0, 8);
  layer_ = gameObject()->GetComponent<engine::SpriteRenderer>();
  if (!layer_) layer_ = gameObject()->AddComponent<engine::SpriteRenderer>();
  Fit();
}

void WallPaint::Fit() {
  engine::GameObject* canvas = gameObject()->parent();
  engine::SpriteRenderer* picture = canvas ? canvas->GetComponent<engine::SpriteRenderer>() : nullptr;
  const engine::Sprite* sprite = picture ? picture->sprite() : nullptr;
  if (!sprite) {
    engine::LogError("WallPaint '", gameObject()->Path(),
                     "': the parent shows no canvas picture; splats are drawn one by one");
    return;
  }
  const engine::Vec2 size = sprite->worldSize();
  const int w = std::clamp(static_cast<int>(std::lround(size.x * pixelsPerUnit)), 1, engine::Texture::kMaxSize);
  const int h = std::clamp(static_cast<int>(std::lround(size.y * pixelsPerUnit)), 1, engine::Texture::kMaxSize);
  if (texture_ && texture_->width() == w && texture_->height() == h) {
    texture_->Fill(engine::Color(0.0f));
    return;
  }
  texture_ = engine::Texture::Create(w, h);
  if (!texture_) return;
  texture_->name = "wall_paint";
  // The layer's pivot matches the canvas picture's, so both cover the same rectangle.
  auto layerSprite = engine::CreateSprite(texture_, engine::Vec4(0.0f), sprite->pivot, pixelsPerUnit, "wall_paint");
  if (engine::SpriteRenderer* r = layer_.get()) r->SetSprite(layerSprite);
}

void WallPaint::Clear() {
  baked_ = 0;
  Fit();
}

bool WallPaint::Bake(engine::SpriteRenderer& splat) {
  engine::SpriteRenderer* layer = layer_.get();
  const engine::Sprite* layerSprite = layer ? layer->sprite() : nullptr;
  const engine::Sprite* sprite = splat.sprite();
  if (!texture_ || !layerSprite || !sprite) return false;

  // Where the splat is, seen from the layer: its centre in layer pixels, its turn about
  // the layer's normal and its size.
  engine::Transform& self = transform();
  engine::Transform& other = splat.transform();
  // Points rather than directions, so that both objects' scales count.
  const engine::Vec3 local = self.InverseTransformPoint(other.position());
  const engine::Vec3 right = self.InverseTransformPoint(other.TransformPoint(engine::Vec3(1, 0, 0))) - local;
  const engine::Vec3 up = self.InverseTransformPoint(other.TransformPoint(engine::Vec3(0, 1, 0))) - local;
  const engine::Vec2 pivotPx(layerSprite->pivot.x * float(texture_->width()),
                             layerSprite->pivot.y * float(texture_->height()));
  engine::StampDef def;
  def.center = pivotPx + engine::Vec2(local.x, local.y) * pixelsPerUnit;
  // The turn follows the splat's up axis; its x scale is signed, so a splat seen from
  // the back (a mirrored frame) is stamped mirrored, as it would be drawn.
  const float turn = std::atan2(up.y, up.x) - 0.5f * engine::kPi;
  const float toLayer = pixelsPerUnit / sprite->pixelsPerUnit;
  def.rotation = turn * engine::kRad2Deg;
  def.scale =
      engine::Vec2((right.x * std::cos(turn) + right.y * std::sin(turn)) * toLayer, std::hypot(up.x, up.y) * toLayer);
  def.tint = splat.color;
  if (engine::StampSprite(*texture_, *sprite, def).empty()) return false;

  // Paint runs down the wall: drips hang from the splat's lower half, unturned.
  if (!drips.empty() && maxDrips > 0) {
    engine::Random& rnd = world().random();
    // Most splats run once or not at all; a few run twice (two draws, in this order).
    const int first = rnd.Range(0, 4) / 2;
    const int count = std::min(maxDrips, first + rnd.Range(0, 4) / 3);
    const engine::Vec2 splatPx = engine::Vec2(sprite->rect.z * std::fabs(def.scale.x), sprite->rect.w * def.scale.y);
    for (int i = 0; i < count; ++i) {
      const engine::SpriteAsset& asset = drips[static_cast<size_t>(rnd.Range(0, static_cast<int>(drips.size())))];
      const engine::Sprite* drip = engine::SpriteById(asset.id);
      if (!drip) continue;
      engine::StampDef d;
      // Drawn one at a time: the order of a call's arguments differs between compilers.
      const float across = rnd.Range(-kDripSpread, kDripSpread);
      const float below = rnd.Range(kDripStartMin, kDripStartMax);
      d.center = def.center + engine::Vec2(across * splatPx.x, -below * splatPx.y);
      const float width = std::fabs(def.scale.x) * kDripWidthScale * rnd.Range(0.7f, 1.2f);
      d.scale = engine::Vec2(width, width * rnd.Range(kDripLengthMin, kDripLengthMax));
      d.tint = splat.color;
      engine::StampSprite(*texture_, *drip, d);
    }
  }
  splat.SetEnabled(false);
  ++baked_;
  return true;
}

}  // namespace PaintBall
