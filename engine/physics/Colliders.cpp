// Collider components: fields, setters and their link to the physics world.
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Holds each collider's settings and tells the world's PhysicsWorld, when there is one, about
// every change. Enabling adds the collider, disabling parks it and destroying removes it; setters
// store a value and then call Refresh. Two pointers carry that state: record_ is cleared on
// disable, while parked_ is cleared here only on destroy. Mesh colliders also fetch their geometry
// before the shared enable step runs.
ENGINE_REGISTER_COMPONENT(BoxCollider);
ENGINE_REGISTER_COMPONENT(SphereCollider);
ENGINE_REGISTER_COMPONENT(CapsuleCollider);
ENGINE_REGISTER_COMPONENT(MeshCollider);

namespace {
// Shared by all mesh colliders and null until SetMeshSource is called; a mesh that needs loading
// before then only logs a warning.
MeshCollider::MeshSource gMeshSource = nullptr;

// Finite values are clamped, so 1.5 becomes 1, but NaN and both infinities become 0.
float Material01(float v, const char* what, const Collider& c) {
  if (std::isfinite(v) && v >= 0.0f && v <= 1.0f) return v;
  float fixed = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  LogWarning(c.TypeName(), " '", c.gameObject() ? c.gameObject()->Path() : std::string("?"), "': ", what, " ", v,
             " is outside 0..1; using ", fixed);
  return fixed;
}
}  // namespace

void Collider::Visit(FieldVisitor& v) {
  v.Field("isTrigger", isTrigger_);
  v.Field("center", center_);
  v.Field("friction", friction_);
  v.Field("bounciness", bounciness_);
}

// Visit can write the fields without passing through the setters, so values are repaired here
// before the physics world sees them.
void Collider::OnEnable() {
  friction_ = Material01(friction_, "friction", *this);
  bounciness_ = Material01(bounciness_, "bounciness", *this);
  if (!IsFinite(center_)) {
    LogWarning(TypeName(), " '", gameObject()->Path(), "': centre is not finite; using the origin");
    center_ = Vec3(0.0f);
  }
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->AddCollider(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->ParkCollider(this);
  record_ = nullptr;
}

void Collider::OnDestroy() {
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->RemoveCollider(this);
  record_ = nullptr;
  parked_ = nullptr;
}

// An enabled collider is refreshed in place. A disabled one that was never parked needs nothing,
// since enabling passes the current fields on.
void Collider::Refresh() {
  if (!isActiveAndEnabled()) {
    // A switched-off collider whose shape changed is let go and rebuilt when enabled.
    if (parked_)
      if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->RemoveCollider(this);
    return;
  }
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->RefreshCollider(this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  Refresh();
}

// A bad centre is refused and the old one kept, unlike in OnEnable, which has no earlier value to
// fall back on.
void Collider::SetCenter(const Vec3& c) {
  if (!IsFinite(c)) {
    LogWarning(TypeName(), " '", gameObject()->Path(), "': centre is not finite; unchanged");
    return;
  }
  center_ = c;
  Refresh();
}

void Collider::SetFriction(float f) {
  friction_ = Material01(f, "friction", *this);
  Refresh();
}

void Collider::SetBounciness(float b) {
  bounciness_ = Material01(b, "bounciness", *this);
  Refresh();
}

// Null while disabled, and also for a collider whose record has no body.
Rigidbody* Collider::attachedRigidbody() const { return record_ && record_->body ? record_->body->rb : nullptr; }
bool Collider::isInPhysics() const { return record_ != nullptr; }

void BoxCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  v.Field("size", size_);
}
void BoxCollider::SetSize(const Vec3& s) {
  size_ = s;
  Refresh();
}

void SphereCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  v.Field("radius", radius_);
}
void SphereCollider::SetRadius(float r) {
  radius_ = r;
  Refresh();
}

void CapsuleCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  v.Field("radius", radius_);
  v.Field("height", height_);
  v.EnumField("direction", direction_, {"X", "Y", "Z"});
}
void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  Refresh();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  Refresh();
}
void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    LogWarning("CapsuleCollider '", gameObject()->Path(), "': direction ", axis, " is not 0, 1 or 2; unchanged");
    return;
  }
  direction_ = axis;
  Refresh();
}

void MeshCollider::Visit(FieldVisitor& v) {
  Collider::Visit(v);
  v.Field("convex", convex_);
  v.Field("mesh", mesh_);
}

void MeshCollider::SetMeshSource(MeshSource source) { gMeshSource = source; }

// The flag is set before the source is asked, so a failed load is not tried again on the next
// enable. Loading comes before the base call so that the vertices are present when the collider is
// added.
void MeshCollider::OnEnable() {
  if (!meshLoaded_ && mesh_) {
    meshLoaded_ = true;
    if (!gMeshSource || !gMeshSource(mesh_.id, vertices_, indices_))
      LogWarning("MeshCollider '", gameObject()->Path(), "': mesh '", mesh_.name, "' has no data for physics");
  }
  Collider::OnEnable();
}

void MeshCollider::SetConvex(bool convex) {
  if (convex == convex_) return;
  convex_ = convex;
  Refresh();
}

// Copies both spans, so the caller's buffers may go afterwards. Marking the mesh as loaded keeps
// OnEnable from replacing this data with the asset's.
void MeshCollider::SetMesh(std::span<const Vec3> vertices, std::span<const uint32_t> indices) {
  vertices_.assign(vertices.begin(), vertices.end());
  indices_.assign(indices.begin(), indices.end());
  meshLoaded_ = true;
  Refresh();
}

}  // namespace engine
