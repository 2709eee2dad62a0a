/*
 * Builds one line object under the collector and passes points on to that object's renderer. A
 * Line holds just two Refs, so copying or erasing it leaves the scene object alone, and the object
 * has to be destroyed separately. Once the renderer is gone, adding, reserving and trimming do
 * nothing and the point count reads 0.
 */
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
  // The material has to be set before material() is asked for the one to tint; with none given,
  // the start and end colours still carry the stroke colour.
  if (material) {
    lr->SetSharedMaterial(material);
    lr->material()->SetColor(color);
  }
  lr->sortingOrder = orderInLayer;
  _lineRenderer = lr;
}

void Line::AddPoint(engine::Vec3 point) {
  point.z = 0.0f;
  // Appending keeps a long stroke's frame cost flat (the renderer walks on from its last point).
  if (engine::LineRenderer* lr = _lineRenderer.get()) lr->AddPosition(point);
}

const std::vector<engine::Vec3>& Line::points() const {
  // Static, so the returned reference outlives the call.
  static const std::vector<engine::Vec3> kNone;
  const engine::LineRenderer* lr = _lineRenderer.get();
  return lr ? lr->positions() : kNone;
}

void Line::Reserve(int points) {
  if (engine::LineRenderer* lr = _lineRenderer.get()) lr->ReservePositions(points);
}

void Line::Trim() {
  if (engine::LineRenderer* lr = _lineRenderer.get()) lr->TrimPositions();
}

}  // namespace Mandala
