// Rigidbody: makes its object (and the colliders of its subtree that have no nearer
// body) move under the physics world.
//
// Dynamic bodies are integrated every fixed step and their object's world position and
// rotation are written back after it. Kinematic bodies follow their object: moving the
// object (or MovePosition / MoveRotation) carries the body there over the next step,
// pushing dynamic bodies on the way. Writing a dynamic body's transform from code
// teleports it (velocity kept).
//
// Forces: Force and Acceleration act during the next fixed step and are then cleared;
// Impulse and VelocityChange change the velocity at once. Constraints freeze world axes.
// A mass that is not a positive finite number is logged and the body is held in place
// as if kinematic; non-finite vectors are logged and ignored.
#pragma once
#include "engine/core/Object.h"
#include "engine/physics/Collision.h"

namespace engine {

namespace physics_detail {
struct BodyRecord;
}

// Bits of Rigidbody::constraints.
enum RigidbodyConstraints : int {
  kFreezeNone = 0,
  kFreezePositionX = 1 << 1,
  kFreezePositionY = 1 << 2,
  kFreezePositionZ = 1 << 3,
  kFreezeRotationX = 1 << 4,
  kFreezeRotationY = 1 << 5,
  kFreezeRotationZ = 1 << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody final : public Component {
  ENGINE_COMPONENT(Rigidbody)
 public:
  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  float drag() const { return drag_; }  // linear: v /= 1 + drag * dt each step
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);  // switching either way zeroes the velocities
  int constraints() const { return constraints_; }
  void SetConstraints(int bits);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(const Vec3& w);

  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);  // object axes
  void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);

  // The body's pose in the physics world (equal to the object's after each step).
  Vec3 position() const;
  Quat rotation() const;
  // Kinematic bodies: reach this pose at the end of the next step. Dynamic: teleport.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& r);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  bool isInPhysics() const { return record_ != nullptr; }
  physics_detail::BodyRecord* record_ = nullptr;  // internal

 private:
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = kFreezeNone;
  // Velocities set before the body entered the physics world.
  Vec3 pendingVelocity_{0.0f};
  Vec3 pendingAngularVelocity_{0.0f};
};

}  // namespace engine
