// Rigidbody: fields, forces, velocities and poses over the Bullet body.
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Sends each read and write either to the live Bullet body or to the component's own fields,
// depending on whether record_ is set. OnEnable asks the physics world for a body and OnDisable
// gives it up. The property setters store their field first and then have PhysicsWorld reconfigure
// the body, while velocities and forces go straight to Bullet. Kinematic bodies refuse both and
// are moved through a target pose instead.
ENGINE_REGISTER_COMPONENT(Rigidbody);

namespace {
btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }

bool CheckFinite(const Rigidbody& rb, const Vec3& v, const char* what) {
  if (IsFinite(v)) return true;
  LogWarning("Rigidbody '", rb.gameObject()->Path(), "': ", what, " (", v.x, ", ", v.y, ", ", v.z,
             ") is not finite; ignored");
  return false;
}
}  // namespace

void Rigidbody::Visit(FieldVisitor& v) {
  v.Field("mass", mass_);
  v.Field("drag", drag_);
  v.Field("angularDrag", angularDrag_);
  v.Field("useGravity", useGravity_);
  v.Field("isKinematic", isKinematic_);
  v.Field("constraints", constraints_);
}

void Rigidbody::OnEnable() {
  // With no physics system yet this does nothing; the PhysicsWorld constructor picks up enabled
  // bodies later.
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->AddBody(this);
}

void Rigidbody::OnDisable() {
  // A body taken out of the world comes back at rest (pooled objects are reused).
  pendingVelocity_ = Vec3(0.0f);
  pendingAngularVelocity_ = Vec3(0.0f);
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->RemoveBody(this);
  // Cleared here too, so no old pointer stays behind when there is no PhysicsWorld to ask.
  record_ = nullptr;
}

namespace {
void RefreshBody(Rigidbody& rb) {
  // Outside physics there is no body to reconfigure, and the new value waits in its field.
  if (!rb.record_) return;
  if (PhysicsWorld* p = PhysicsWorld::Of(rb.world())) p->RefreshBody(&rb);
}
float NonNegative(const Rigidbody& rb, float v, const char* what) {
  if (std::isfinite(v) && v >= 0.0f) return v;
  LogWarning("Rigidbody '", rb.gameObject()->Path(), "': ", what, " ", v, " is not valid; using 0");
  return 0.0f;
}
}  // namespace

void Rigidbody::SetMass(float m) {
  // Stored as given, without the check the drags get, so mass() returns even a bad value.
  mass_ = m;
  RefreshBody(*this);
}
void Rigidbody::SetDrag(float d) {
  drag_ = NonNegative(*this, d, "drag");
  RefreshBody(*this);
}
void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = NonNegative(*this, d, "angular drag");
  RefreshBody(*this);
}
void Rigidbody::SetUseGravity(bool on) {
  if (on == useGravity_) return;
  useGravity_ = on;
  RefreshBody(*this);
}
void Rigidbody::SetIsKinematic(bool on) {
  if (on == isKinematic_) return;
  isKinematic_ = on;
  pendingVelocity_ = Vec3(0.0f);
  pendingAngularVelocity_ = Vec3(0.0f);
  if (record_) {
    // A target left from the kinematic phase must not move the body after the switch.
    record_->hasMoveTarget = false;
    record_->body->setLinearVelocity(btVector3(0, 0, 0));
    record_->body->setAngularVelocity(btVector3(0, 0, 0));
    // Start the next step from where the object is now, without a sweep.
    record_->body->setInterpolationWorldTransform(record_->body->getWorldTransform());
  }
  RefreshBody(*this);
}
void Rigidbody::SetConstraints(int bits) {
  // Drops bits outside the six axis flags: kFreezeAll is 126, so 129 becomes 0.
  constraints_ = bits & kFreezeAll;
  RefreshBody(*this);
}

Vec3 Rigidbody::velocity() const { return record_ ? ToGlm(record_->body->getLinearVelocity()) : pendingVelocity_; }
Vec3 Rigidbody::angularVelocity() const {
  return record_ ? ToGlm(record_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetVelocity(const Vec3& v) {
  if (!CheckFinite(*this, v, "velocity")) return;
  if (!record_) {
    // PhysicsWorld::AddBody reads this through velocity() and hands it to the new body.
    pendingVelocity_ = v;
    return;
  }
  if (record_->kinematic) return;  // kinematic bodies move only where they are placed
  record_->body->setLinearVelocity(ToBt(v));
  // Bullet does not move a sleeping body, so a real velocity has to wake it; zero leaves it
  // asleep.
  if (v != Vec3(0.0f)) record_->body->activate(true);
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (!CheckFinite(*this, w, "angular velocity")) return;
  if (!record_) {
    pendingAngularVelocity_ = w;
    return;
  }
  if (record_->kinematic) return;
  record_->body->setAngularVelocity(ToBt(w));
  if (w != Vec3(0.0f)) record_->body->activate(true);
}

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
  // Unlike a velocity, a force on a body outside physics is dropped, not kept for later.
  if (!CheckFinite(*this, f, "force") || !record_ || record_->kinematic) return;
  btRigidBody& b = *record_->body;
  const btVector3 v = ToBt(f);
  switch (mode) {
    case ForceMode::Force:
      b.applyCentralForce(v);
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass, so multiplying first cancels it: 10 on a mass of 2 is applied
      // as 20 and accelerates by 10.
      b.applyCentralForce(v * mass_);
      break;
    case ForceMode::Impulse:
      b.applyCentralImpulse(v);
      break;
    case ForceMode::VelocityChange:
      b.applyCentralImpulse(v * mass_);
      break;
  }
  b.activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(transform().TransformDirection(f), mode); }

void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
  if (!CheckFinite(*this, t, "torque") || !record_ || record_->kinematic) return;
  btRigidBody& b = *record_->body;
  const btVector3 v = ToBt(t);
  // Acceleration and velocity change ignore the mass distribution: scale by the inertia.
  const btMatrix3x3 inertia = b.getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force:
      b.applyTorque(v);
      break;
    case ForceMode::Acceleration:
      // The angular counterpart of multiplying by mass: with an inertia of 0.2, an input of 10
      // becomes a torque of 2, which again gives 10.
      b.applyTorque(inertia * v);
      break;
    case ForceMode::Impulse:
      b.applyTorqueImpulse(v);
      break;
    case ForceMode::VelocityChange:
      b.applyTorqueImpulse(inertia * v);
      break;
  }
  b.activate(true);
}

void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
  // Checked before AddForce, so a bad point does not leave the push applied without its torque.
  if (!CheckFinite(*this, worldPoint, "force position")) return;
  AddForce(f, mode);
  // AddForce has already logged a bad force; leaving here avoids a second warning from AddTorque.
  if (!record_ || record_->kinematic || !IsFinite(f)) return;
  // The lever arm runs from the body's origin. An arm of (0, 1, 0) with a force of (1, 0, 0) gives
  // a torque of (0, 0, -1).
  const Vec3 arm = worldPoint - position();
  AddTorque(glm::cross(arm, f), mode);
}

Vec3 Rigidbody::position() const {
  return record_ ? ToGlm(record_->body->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
  if (!record_) return transform().rotation();
  btQuaternion q = record_->body->getWorldTransform().getRotation();
  // Quat takes w first, while Bullet's constructor takes it last, as in MoveRotation.
  return Quat(q.w(), q.x(), q.y(), q.z());
}

void Rigidbody::MovePosition(const Vec3& p) {
  if (!CheckFinite(*this, p, "position")) return;
  if (!record_ || !record_->kinematic) {
    transform().SetPosition(p);
    return;
  }
  // Starts from the current pose so that the rotation is kept. A target already set is only
  // amended, so MovePosition and MoveRotation before the same step combine.
  if (!record_->hasMoveTarget) record_->moveTarget = record_->body->getWorldTransform();
  record_->moveTarget.setOrigin(ToBt(p));
  record_->hasMoveTarget = true;
}

void Rigidbody::MoveRotation(const Quat& r) {
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.w)) {
    LogWarning("Rigidbody '", gameObject()->Path(), "': rotation is not finite; ignored");
    return;
  }
  const Quat n = glm::normalize(r);
  if (!record_ || !record_->kinematic) {
    transform().SetRotation(n);
    return;
  }
  if (!record_->hasMoveTarget) record_->moveTarget = record_->body->getWorldTransform();
  record_->moveTarget.setRotation(btQuaternion(n.x, n.y, n.z, n.w));
  record_->hasMoveTarget = true;
}

bool Rigidbody::IsSleeping() const { return record_ && record_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::Sleep() {
  if (!record_ || record_->kinematic) return;
  // Velocities are zeroed first, so a sleeping body reports none and does not carry on with old
  // motion when woken.
  record_->body->setLinearVelocity(btVector3(0, 0, 0));
  record_->body->setAngularVelocity(btVector3(0, 0, 0));
  record_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (record_ && !record_->kinematic) record_->body->activate(true);
}

}  // namespace engine
