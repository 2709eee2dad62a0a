// Graphic: the drawable part of a UI object (Image, Text and the colour picker's
// gradients). It keeps its geometry in the rectangle's local units, rebuilt only when
// its content or the rectangle's size changed, and submits it to the overlay batch
// transformed to screen pixels every frame.
//
// colour: the graphic's own colour (scene field "color", dumped as 8-bit RGBA).
// tint:   a multiplier owned by a Button's transition (normal / pressed / disabled).
// raycastTarget: whether taps hit this graphic (and so the button or panel it is on).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Overlay.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

struct UiVertex {
  Vec2 position;  // local units, relative to the pivot
  Vec2 uv;
  Color color;  // multiplied by the graphic's colour and tint
};

// Geometry being built by a graphic.
class MeshBuilder {
 public:
  MeshBuilder(std::vector<UiVertex>& v, std::vector<uint16_t>& i) : vertices_(v), indices_(i) {}
  // Quad corners: bottom left, bottom right, top right, top left.
  void Quad(const Vec2 pos[4], const Vec2 uv[4], const Color& color);
  void Quad(Vec2 min, Vec2 max, Vec4 uvRect, const Color& color);
  uint16_t Vertex(Vec2 pos, Vec2 uv, const Color& color);
  void Triangle(uint16_t a, uint16_t b, uint16_t c);
  size_t vertexCount() const { return vertices_.size(); }

 private:
  std::vector<UiVertex>& vertices_;
  std::vector<uint16_t>& indices_;
};

class Graphic : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  Color color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  Color tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }
  bool raycastTarget = true;

  RectTransform* rectTransform() const { return rect_.get(); }
  virtual const Texture* texture() const { return nullptr; }

  // Rebuilds when needed and appends the graphic to the batch; `scratch` is reused
  // vertex memory. `alpha` multiplies the colour (canvas-wide fades).
  void Submit(OverlayBatch& batch, std::vector<OverlayVertex>& scratch, float alpha);
  // Makes the geometry current (also without drawing, for tests and hit tests).
  void UpdateGeometry();
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<uint16_t>& indices() const { return indices_; }
  void SetGeometryDirty() { geometryDirty_ = true; }

  // Screen pixels per local unit along y for this graphic (its canvas scale times the
  // scales on the way); text rasterises at fontSize times this.
  float ScreenScale() const;

 protected:
  virtual void BuildGeometry(MeshBuilder& mb) = 0;
  // Vertices to make room for at the first build: a graphic whose geometry grows as it
  // changes (a counter's text gaining a digit) then rebuilds in place.
  virtual size_t VertexRoom() const { return 0; }
  // Called each frame before drawing; a graphic may ask for a rebuild (text whose
  // on-screen size settled at a new value).
  virtual bool WantsRebuild() { return false; }
  // Screen-pixel offset added when drawing (text aligns its glyphs to whole pixels).
  virtual Vec2 PixelSnap(const Mat4& /*localToScreen*/) const { return Vec2(0.0f); }
  void VisitGraphic(FieldVisitor& v);
  void DumpColor(DumpSink& sink) const;

  Color color_{1.0f};
  Color tint_{1.0f};

 private:
  Ref<RectTransform> rect_;
  std::vector<UiVertex> vertices_;
  std::vector<uint16_t> indices_;
  bool geometryDirty_ = true;
  bool allWhite_ = true;  // every vertex colour is white: one packed colour for all
  uint32_t builtLayoutVersion_ = 0;
};

}  // namespace engine::ui
