// Mark: one section line of the mandala, a ray from the centre. All marks hang under one
// "Marks" object (MarkParent), made by the first mark built after it was cleared; each
// mark's own "Mark" object carries a line renderer in the given colour with a third of
// its alpha, for renderer colours and material tint alike.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {
class LineRenderer;
class Material;
}  // namespace engine

namespace Mandala {

class Mark {
 public:
  static engine::Ref<engine::GameObject> MarkParent;

  Mark(engine::GameObject* collector, float width, const engine::Color& color, int cornerVertices, int endCapVertices,
       bool useWorldSpace, const std::shared_ptr<engine::Material>& material);

  void AddPoint(engine::Vec3 point);
  engine::GameObject* GetParent() const { return _parent.get(); }
  engine::LineRenderer* renderer() const { return _lineRenderer.get(); }
  const std::vector<engine::Vec3>& points() const { return _points; }

 private:
  engine::Ref<engine::LineRenderer> _lineRenderer;
  engine::Ref<engine::GameObject> _parent;
  std::vector<engine::Vec3> _points;
};

}  // namespace Mandala
