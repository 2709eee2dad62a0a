// WallPaint: the wall's paint layer. Splats are not drawn one by one: each is stamped
// into this layer's texture once, where it stays, so a wall with hundreds of splats
// costs one sprite draw and a small texture upload per burst.
//
// It sits on a child of the wall's canvas object (the object with the canvas picture)
// and covers that picture exactly: on creation it makes a transparent texture of the
// canvas sprite's world size at `pixelsPerUnit`, and its own SpriteRenderer shows it,
// drawn over the canvas. Bake stamps a splat renderer's sprite where the splat object
// is (its position, turn and scale seen from the layer), tinted with the splat's colour,
// and runs zero to `maxDrips` drips of the same paint down from it; the splat's own
// renderer is then switched off. Clear makes the layer transparent again.
//
// Scene fields: pixelsPerUnit, drips (drip sprites, pivot at the top), maxDrips.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

namespace engine {
class SpriteRenderer;
}

namespace PaintBall {

class WallPaint final : public engine::Component {
  ENGINE_COMPONENT(WallPaint)

 public:
  float pixelsPerUnit = 64.0f;
  std::vector<engine::SpriteAsset> drips;
  int maxDrips = 2;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // Stamps the splat into the layer and switches its renderer off; false (the renderer
  // left on, so the splat still shows) when there is no layer to paint.
  bool Bake(engine::SpriteRenderer& splat);
  // A transparent layer again, fitted to the canvas picture shown now.
  void Clear();

  const engine::TexturePtr& texture() const { return texture_; }
  int bakedCount() const { return baked_; }  // stamps since the last Clear

 private:
  void Fit();
  engine::TexturePtr texture_;
  engine::Ref<engine::SpriteRenderer> layer_;
  int baked_ = 0;
};

}  // namespace PaintBall
