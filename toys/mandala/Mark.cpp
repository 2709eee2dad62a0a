/*
 * Builds the scene objects behind a mark and feeds points to its line renderer. The constructor
 * finds or makes the shared parent, hangs a new object under it and keeps handles to that object
 * and its renderer. AddPoint then flattens each point to z = 0, grows the list and hands the whole
 * list over again.
 */
#include "toys/mandala/Mark.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

namespace Mandala {

engine::Ref<engine::GameObject> Mark::MarkParent;

namespace {
void PlaceAtOrigin(engine::GameObject* obj) {
  obj->transform().SetLocalPosition(engine::Vec3(0.0f));
  obj->transform().SetLocalRotation(engine::QuatIdentity());
  obj->transform().SetLocalScale(engine::Vec3(1.0f));
}
}  // namespace

Mark::Mark(engine::GameObject* collector, float width, const engine::Color& color, int cornerVertices,
           int endCapVertices, bool useWorldSpace, const std::shared_ptr<engine::Material>& material) {
  (void)cornerVertices;
  (void)endCapVertices;
  engine::World& world = collector->world();
  engine::GameObject* marks = MarkParent.get();
  // A parent already marked for destruction counts as gone, or new marks would hang under an
  // object about to disappear.
  if (!marks || marks->isPendingDestroy()) {
    marks = world.CreateObject("Marks", collector);
    PlaceAtOrigin(marks);
    MarkParent = marks;
  }
  engine::GameObject* obj = world.CreateObject("Mark", marks);
  PlaceAtOrigin(obj);
  _parent = obj;
  auto* lr = obj->AddComponent<engine::LineRenderer>();
  lr->useWorldSpace = useWorldSpace;
  lr->startWidth = lr->endWidth = width;
  engine::Color faint = color;
  // Only this local copy fades: an alpha of 0.6 becomes 0.2, and the caller's colour stays whole.
  faint.a /= 3.0f;
  lr->startColor = lr->endColor = faint;
  if (material) {
    lr->SetSharedMaterial(material);
    lr->material()->SetColor(faint);
  }
  _lineRenderer = lr;
}

void Mark::AddPoint(engine::Vec3 point) {
  point.z = 0.0f;
  _points.push_back(point);
  if (engine::LineRenderer* lr = _lineRenderer.get()) lr->SetPositions(_points);
  engine::LogDebug("Add point");
  engine::LogDebug("Add mark");
}

}  // namespace Mandala
