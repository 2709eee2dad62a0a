// Image: a sprite or a plain colour filling the rectangle.
//
// Types: Simple (stretched, optionally keeping the sprite's aspect), Sliced (9-slice
// with the sprite's border; corners keep their size), Filled (a part of the sprite by
// fillAmount: horizontal, vertical or radial around the centre). An image without a
// sprite is a solid colour; with cornerRadius > 0 it is a rounded panel whose corners
// are drawn from a built-in anti-aliased circle, and softness > 0 blurs its edge by that
// many units (a soft shadow or glow behind a panel).
// Scene fields: sprite ("sprite:NAME"), color, type, fillMethod, fillOrigin, fillAmount,
// fillClockwise, preserveAspect, cornerRadius, softness, pixelsPerUnitMultiplier,
// raycastTarget. Dump: "sprite" (the sprite's name) and "color".
#pragma once
#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"

namespace engine {
struct Sprite;
}

namespace engine::ui {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image final : public Graphic {
  ENGINE_COMPONENT(Image)

 public:
  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;

  // The sprite by asset name ("panel" or "sprite:panel"); an empty name clears it.
  void SetSprite(std::string_view name);
  void SetSprite(const SpriteAsset& sprite);
  void SetSpriteId(uint32_t id);
  const SpriteAsset& sprite() const { return sprite_; }
  const Sprite* spriteData() const;

  ImageType type() const { return type_; }
  void SetType(ImageType t) {
    type_ = t;
    SetGeometryDirty();
  }
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float f);
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) {
    fillMethod_ = m;
    SetGeometryDirty();
  }
  int fillOrigin =
      0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;
  bool preserveAspect = false;
  float cornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(float r) {
    cornerRadius_ = r;
    SetGeometryDirty();
  }
  float softness() const { return softness_; }
  void SetSoftness(float s) {
    softness_ = s;
    SetGeometryDirty();
  }
  float pixelsPerUnitMultiplier = 1.0f;

  const Texture* texture() const override;

 protected:
  void BuildGeometry(MeshBuilder& mb) override;
  // Nine quads for a sliced or rounded picture (a slider's fill starts empty and grows).
  size_t VertexRoom() const override {
    return type_ == ImageType::Sliced || cornerRadius_ > 0.0f || softness_ > 0.0f ? 36 : 0;
  }

 private:
  void BuildSliced(MeshBuilder& mb, const Rect& r, Vec4 uv, Vec4 borderUnits, Vec4 borderUv);
  void BuildFilled(MeshBuilder& mb, const Rect& r, Vec4 uv);

  SpriteAsset sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  float fillAmount_ = 1.0f;
  float cornerRadius_ = 0.0f;
  float softness_ = 0.0f;
};

// The built-in round-corner textures (a disc with an anti-aliased edge, and one with a
// wide soft edge), made once on first use.
const Texture* RoundTexture(bool soft);

}  // namespace engine::ui
