// Line: one rotated copy of one mandala stroke. It owns a scene object "Line" under the
// collector, carrying a line renderer in the stroke colour (start, end and material tint
// unchanged) at the creator's sorting order. Points are kept with z = 0.
#pragma once
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {
class LineRenderer;
class Material;
}  // namespace engine

namespace Mandala {

class Line {
 public:
  Line(engine::GameObject* collector, float width, const engine::Color& color, int cornerVertices, int endCapVertices,
       bool useWorldSpace, const std::shared_ptr<engine::Material>& material, int orderInLayer);

  engine::GameObject* GetParent() const { return _parent.get(); }
  int GetPointsCount() const { return static_cast<int>(_points.size()); }
  void AddPoint(engine::Vec3 point);
  const std::vector<engine::Vec3>& points() const { return _points; }
  engine::LineRenderer* renderer() const { return _lineRenderer.get(); }

 private:
  engine::Ref<engine::LineRenderer> _lineRenderer;
  std::vector<engine::Vec3> _points;
  engine::Ref<engine::GameObject> _parent;
};

}  // namespace Mandala
