/*
 * Feeds contacts and taps into a DeformableMesh and advances it once per frame. Awake repairs the
 * spring fields and binds the mesh, which has to happen before pressure can move anything. World
 * points are converted to local space before they reach the mesh. LateUpdate then steps the
 * springs and commits the displaced vertices.
 */
#include "toys/sponge_ball/SpongeEffect.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderers.h"

namespace SpongeBall {

ENGINE_REGISTER_COMPONENT(SpongeEffect);

void SpongeEffect::Visit(engine::FieldVisitor& v) {
  v.Field("bounceSpeed", bounceSpeed);
  v.Field("stiffness", stiffness);
  v.Field("collisionOffset", collisionOffset);
  v.Field("collisionForce", collisionForce);
}

void SpongeEffect::Awake() {
  const std::string path = gameObject()->Path();
  // Written as a negated comparison so that NaN, for which every comparison is false, also takes
  // the fallback.
  if (!(bounceSpeed > 0.0f) || !std::isfinite(bounceSpeed)) {
    engine::LogWarning("SpongeBall::SpongeEffect '", path, "': field 'bounceSpeed' ", bounceSpeed,
                       " is not a positive number; using ", kFallbackBounceSpeed);
    bounceSpeed = kFallbackBounceSpeed;
  }
  if (!(stiffness > 0.0f) || !std::isfinite(stiffness)) {
    engine::LogWarning("SpongeBall::SpongeEffect '", path, "': field 'stiffness' ", stiffness,
                       " is not a positive number; using ", kFallbackStiffness);
    stiffness = kFallbackStiffness;
  }
  if (!std::isfinite(collisionOffset)) collisionOffset = 0.0f;
  if (!std::isfinite(collisionForce)) collisionForce = 0.0f;
  auto* filter = gameObject()->GetComponent<engine::MeshFilter>();
  // A missing filter is passed on as a null mesh, and the return on failure keeps the lines below
  // from dereferencing it.
  if (!soft_.Bind(filter ? filter->mesh() : nullptr, path)) return;
  filter->SetMesh(soft_.mesh());
  // This scales the limit already held by soft_, so it belongs after Bind and must run only once
  // per bind.
  soft_.maxDisplacement *= kMaxDentOfRadius;
}

float SpongeEffect::Dt() const { return world().time().deltaTime; }

void SpongeEffect::ApplyPressureToPoint(const engine::Vec3& point, float pressure) {
  const engine::Vec3 local = transform().InverseTransformPoint(point);
  soft_.Push(local, pressure, Dt(), engine::InverseSquareFalloff);
}

void SpongeEffect::ApplyPressureToVertex(size_t index, const engine::Vec3& position, float pressure) {
  if (index >= soft_.vertexCount() || !soft_.CheckPush(position, pressure, Dt())) return;
  soft_.PushVertex(index, transform().InverseTransformPoint(position), pressure, Dt(), engine::InverseSquareFalloff);
}

void SpongeEffect::UpdateVertices() {
  soft_.Step(bounceSpeed, stiffness, Dt());
  soft_.Commit();
}

void SpongeEffect::LateUpdate() { UpdateVertices(); }

void SpongeEffect::OnCollisionEnter(const engine::Collision& collision) {
  // GetContact(0) needs at least one contact; further contacts of the same collision add no
  // pressure.
  if (collision.contactCount <= 0) return;
  const engine::ContactPoint& c = collision.GetContact(0);
  ApplyPressureToPoint(c.point + c.normal * collisionOffset, collisionForce);
}

}  // namespace SpongeBall
