// Line: one rotated copy of one mandala stroke. It owns a scene object "Line" under the
// collector, carrying a line renderer in the stroke colour (start, end and material tint
// unchanged) at the creator's sorting order. Points are kept with z = 0, in the renderer
// only.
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
  int GetPointsCount() const { return static_cast<int>(points().size()); }
  void AddPoint(engine::Vec3 point);
  // The points live in the renderer (empty once it is gone).
  const std::vector<engine::Vec3>& points() const;
  // Room for a stroke's points ahead (Reserve) and back to its size when it ends (Trim).
  void Reserve(int points);
  void Trim();
  engine::LineRenderer* renderer() const { return _lineRenderer.get(); }

 private:
  engine::Ref<engine::LineRenderer> _lineRenderer;
  engine::Ref<engine::GameObject> _parent;
};

}  // namespace Mandala
