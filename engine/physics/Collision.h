// Physics records handed to components: contact points, collisions, ray-cast hits and
// the modes in which forces and torques are applied.
//
// Normals of a Collision point from the other collider towards the receiving one, so a
// ball resting on a floor sees (0, 1, 0) and the floor sees (0, -1, 0).
#pragma once
#include <array>
#include <cstdint>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;

// How AddForce / AddTorque turn their vector into motion.
enum class ForceMode : int {
  Force = 0,           // newtons, acting for the next physics step (mass matters)
  Acceleration = 1,    // m/s², acting for the next physics step (mass ignored)
  Impulse = 2,         // N·s, changes the velocity at once (mass matters)
  VelocityChange = 3,  // m/s, changes the velocity at once (mass ignored)
};

struct ContactPoint {
  Vec3 point{0.0f};               // world position, midway between the two surfaces
  Vec3 normal{0.0f, 1.0f, 0.0f};  // from the other collider towards thisCollider
  float separation = 0.0f;        // negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// One contact between a pair of colliders, as seen by one of them. Handed to
// OnCollisionEnter / Stay / Exit; valid only during the call.
struct Collision {
  static constexpr int kMaxContacts = 4;

  Collider* thisCollider = nullptr;  // the receiver's collider (a child one on compound bodies)
  Collider* collider = nullptr;      // the other collider
  GameObject* gameObject = nullptr;  // the other collider's own object (its name and tag)
  Rigidbody* rigidbody = nullptr;    // the other collider's body, or null for a static one
  Vec3 relativeVelocity{0.0f};       // this body's velocity minus the other's, before the step
  Vec3 impulse{0.0f};                // total impulse the solver applied along the normals, on this body
  int contactCount = 0;              // 0 for an exit
  std::array<ContactPoint, kMaxContacts> contacts{};

  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;    // the collider's body, or null
  GameObject* gameObject = nullptr;  // the collider's own object
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;
};

}  // namespace engine
