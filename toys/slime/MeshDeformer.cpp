/*
 * Ties a DeformableMesh to the component's life and to the frame. Start binds it to the object's
 * mesh and puts the deformable mesh in the filter. During the frame callers push vertices, scaled
 * by that frame's time, and LateUpdate then integrates once and commits the result. springForce
 * and damping are read at each step, so another component can change them while the blob is
 * moving.
 */
#include "toys/slime/MeshDeformer.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"

namespace Slime {

ENGINE_REGISTER_COMPONENT(MeshDeformer);

engine::Ref<MeshDeformer> MeshDeformer::instance;

namespace {
// How far the surface may give, as a share of the blob's height: a finger held still
// deepens the dent until the spring balances it, but never pushes the top through the
// table.
constexpr float kMaxDentOfHeight = 0.8f;
}  // namespace

void MeshDeformer::Visit(engine::FieldVisitor& v) {
  v.Field("springForce", springForce);
  v.Field("damping", damping);
}

void MeshDeformer::Awake() {
  // The first one awake keeps the place, and OnDestroy gives it up only for that same object.
  if (!instance) instance = this;
}

void MeshDeformer::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void MeshDeformer::Start() {
  // Written as a negated comparison so that NaN fails it too; isfinite then rejects infinity.
  if (!(springForce > 0.0f) || !std::isfinite(springForce)) {
    engine::LogWarning("Slime::MeshDeformer '", gameObject()->Path(), "': field 'springForce' ", springForce,
                       " is not a positive number; using ", kDefaultSpringForce);
    springForce = kDefaultSpringForce;
  }
  if (!(damping > 0.0f) || !std::isfinite(damping)) {
    engine::LogWarning("Slime::MeshDeformer '", gameObject()->Path(), "': field 'damping' ", damping,
                       " is not a positive number; using ", kDefaultDamping);
    damping = kDefaultDamping;
  }
  auto* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!soft_.Bind(filter ? filter->mesh() : nullptr, gameObject()->Path())) return;
  filter->SetMesh(soft_.mesh());
  const engine::Bounds& b = soft_.mesh()->bounds();
  // extents are half sizes, so a blob 1 unit high may give by 0.8. A flat mesh keeps the limit
  // soft_ already has.
  if (b.extents.y > 0.0f) soft_.maxDisplacement = 2.0f * b.extents.y * kMaxDentOfHeight;
}

float MeshDeformer::Dt() const { return world().time().deltaTime; }

void MeshDeformer::AddDeformingForce(const engine::Vec3& point, float force) {
  soft_.Push(point, force, Dt(), engine::InverseSquareFalloff);
}

void MeshDeformer::AddForceToVertex(size_t i, const engine::Vec3& point, float force) {
  // An index past the end is ignored.
  if (i < soft_.vertexCount()) soft_.PushVertex(i, point, force, Dt(), engine::InverseSquareFalloff);
}

void MeshDeformer::UpdateVertex(size_t i) {
  if (i < soft_.vertexCount()) soft_.StepVertex(i, springForce, damping, Dt());
}

void MeshDeformer::LateUpdate() {
  soft_.Step(springForce, damping, Dt());
  soft_.Commit();
}

}  // namespace Slime
