#include "toys/mandala/Line.h"

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace Mandala {

Line::Line(engine::GameObject* collector, float width, const engine::Color& color, int cornerVertices,
           int endCapVertices, bool useWorldSpace, const std::shared_ptr<engine::Material>& material,
           int orderInLayer) {
  (void)cornerVertices;  // lines have no rounded corners or caps
  (void)endCapVertices;
  engine::GameObject* obj = collector->world().CreateObject("Line", collector);
  obj->transform().SetLocalPosition(engine::Vec3(0.0f));
  obj->transform().SetLocalRotation(engine::QuatIdentity());
  obj->transform().SetLocalScale(engine::Vec3(1.0f));
  _parent = obj;
  auto* lr = obj->AddComponent<engine::LineRenderer>();
  lr->useWorldSpace = useWorldSpace;
  lr->startWidth = lr->endWidth = width;
  lr->startColor = lr->endColor = color;
  if (material) {
    lr->SetSharedMaterial(material);
    lr->material()->SetColor(color);
  }
  lr->sortingOrder = orderInLayer;
  _lineRenderer = lr;
}

void Line::AddPoint(engine::Vec3 point) {
  point.z = 0.0f;
  _points.push_back(point);
  // The renderer gets the same list; appending keeps a long stroke's frame cost flat.
  if (engine::LineRenderer* lr = _lineRenderer.get()) lr->AddPosition(point);
}

}  // namespace Mandala
