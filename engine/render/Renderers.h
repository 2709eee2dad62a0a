// Renderer components: what puts geometry into a camera's picture.
//
//   MeshFilter + MeshRenderer   a Mesh drawn with a material. Renderers sharing one Mesh and
//                               one shared material are drawn instanced (one draw call).
//   SpriteRenderer              a Sprite at the object's transform, tinted; sorting layer/order.
//   LineRenderer                a polyline of width and colour with rounded corners and caps.
//
// Materials (DESIGN "shared and per-renderer instance"): sharedMaterial() is the material
// the renderer points at, shared with every renderer that uses it; material() gives this
// renderer its own copy the first time it is called (later edits of the shared material
// no longer reach it) and returns that copy from then on. SetSharedMaterial() drops the copy.
//
// Draw order: opaque geometry first (front to back), then the transparent pass: sprites,
// lines, particles and transparent meshes sorted by sorting layer, sorting order, then
// distance (far first). Sorting layers, back to front: "Background", "Default",
// "Foreground", "Front"; an unknown name logs once and counts as "Default".
//
// Scene fields: MeshFilter "mesh" ("mesh:cube"); renderers "material" ("material:NAME"),
// "sortingLayerName", "sortingOrder"; SpriteRenderer "sprite" ("sprite:NAME"), "color",
// "flipX", "flipY", "drawMode" ("simple" | "sliced"), "size"; LineRenderer "positions",
// "useWorldSpace", "loop", "startWidth", "endWidth", "startColor", "endColor",
// "numCornerVertices", "numCapVertices".
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"

namespace engine {

int SortingLayerIndex(std::string_view name);  // back to front, 0 = "Background"

// A line's triangles kept between frames by the draw-list builder (engine/render only).
struct LineStripCache;
struct LineStripCacheDelete {
  void operator()(LineStripCache* c) const;
};

class Renderer : public Component {
 public:
  MaterialPtr sharedMaterial() const { return shared_; }
  void SetSharedMaterial(MaterialPtr m);
  MaterialPtr material();           // the instance, made on first use
  void SetMaterial(MaterialPtr m);  // becomes this renderer's own material
  bool hasInstanceMaterial() const { return instance_ != nullptr; }
  const MaterialPtr& drawMaterial() const { return instance_ ? instance_ : shared_; }

  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  int sortingLayer() const { return SortingLayerIndex(sortingLayerName); }

  // World-space bounds of what this renderer draws (empty extents when nothing).
  virtual Bounds worldBounds() const = 0;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Dump(DumpSink& out) const override;

 protected:
  MaterialPtr shared_;
  MaterialPtr instance_;
  MaterialAsset materialAsset_;

 private:
  friend struct RenderRegistry;
  size_t registrySlot_ = SIZE_MAX;  // place in RenderRegistry::renderers while enabled
};

class MeshFilter final : public Component {
  ENGINE_COMPONENT(MeshFilter)
 public:
  MeshPtr mesh() const { return mesh_; }
  void SetMesh(MeshPtr m) { mesh_ = std::move(m); }
  void Visit(FieldVisitor& v) override;

 private:
  MeshPtr mesh_;
  MeshAsset meshAsset_;
};

class MeshRenderer final : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
 public:
  MeshPtr mesh() const;  // from the MeshFilter on the same object
  Bounds worldBounds() const override;
  void Awake() override;

 private:
  mutable MeshFilter* filter_ = nullptr;
};

enum class SpriteDrawMode : int { Simple = 0, Sliced = 1 };

class SpriteRenderer final : public Renderer {
  ENGINE_COMPONENT(SpriteRenderer)
 public:
  const Sprite* sprite() const;
  SpritePtr spriteShared() const;
  void SetSprite(SpritePtr s);
  void SetSprite(uint32_t spriteId);
  Color color{1.0f};
  bool flipX = false;
  bool flipY = false;
  int drawMode = 0;       // SpriteDrawMode
  Vec2 size{1.0f, 1.0f};  // world size when sliced

  Bounds worldBounds() const override;
  Bounds localBounds() const;
  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void Dump(DumpSink& out) const override;

 private:
  SpriteAsset spriteAsset_;
  SpritePtr sprite_;
};

class LineRenderer final : public Renderer {
  ENGINE_COMPONENT(LineRenderer)
 public:
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor{1.0f};
  Color endColor{1.0f};
  int numCornerVertices = 0;
  int numCapVertices = 0;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n);
  void SetPosition(int i, const Vec3& p);
  Vec3 GetPosition(int i) const;
  void SetPositions(const std::vector<Vec3>& p);
  void AddPosition(const Vec3& p);  // one more point at the end (amortised, no copy of the rest)
  // Room for n points without reallocating (a stroke that is about to grow); Trim gives
  // back what is left over once it is done.
  void ReservePositions(int n) { positions_.reserve(size_t(std::max(n, 0))); }
  void TrimPositions() { positions_.shrink_to_fit(); }
  const std::vector<Vec3>& positions() const { return positions_; }
  uint32_t version() const { return version_; }
  uint32_t shapeVersion() const { return shapeVersion_; }  // every change of the points but AddPosition

  // The draw-list builder's copy of this line's triangles (see LineGeometry.h).
  mutable std::unique_ptr<LineStripCache, LineStripCacheDelete> renderCache_;

  Bounds worldBounds() const override;
  void Visit(FieldVisitor& v) override;
  void Awake() override;

 private:
  std::vector<Vec3> positions_;
  uint32_t version_ = 1;
  uint32_t shapeVersion_ = 1;
};

}  // namespace engine
