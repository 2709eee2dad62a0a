// Private to engine/physics: the Bullet-side records behind colliders and bodies.
//
// Every enabled Collider with a valid shape has a ColliderRecord; every enabled
// Rigidbody a BodyRecord. A collider is one of:
//   static         its own btCollisionObject (no body above it),
//   solid child    a shape of its body (the body's shape itself when it is the body's only
//                  solid collider on the body's own object with no centre offset, else
//                  one child of the body's compound),
//   body trigger   its own kinematic, contact-free btCollisionObject following its object.
// User pointers: a btCollisionObject points at its ColliderRecord (user index
// kColliderObject) or BodyRecord (kBodyObject); every shape points at its ColliderRecord.
// Records of removed colliders and bodies are kept, with their Bullet shape, object and
// body, and reused by the next ones added: a pooled object switched on again (a ball
// thrown again, a kernel dropped) takes no memory, and a resized box, sphere or capsule
// is rebuilt in the storage of its old shape.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_detail {

struct Impl;
struct BodyRecord;

inline constexpr int kColliderObject = 1;
inline constexpr int kBodyObject = 2;

struct ColliderRecord {
  Impl* impl = nullptr;
  Collider* collider = nullptr;
  const Transform* transform = nullptr;
  uint64_t serial = 0;  // registration order; keys contact pairs
  size_t index = 0;     // position in Impl::colliders
  BodyRecord* body = nullptr;
  bool solidChild = false;
  int childIndex = -1;  // in the body's compound, or -1
  std::unique_ptr<btCollisionShape> shape;
  // Triangle mesh storage (the shape refers to it).
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  std::unique_ptr<btCollisionObject> object;             // static colliders and body triggers
  std::unique_ptr<btCollisionObject> spareObject;        // out of the world, kept to be placed again
  btTransform localToBody = btTransform::getIdentity();  // body triggers: pose in the body's frame
  uint32_t version = 0;                                  // transform version last synced
  Vec3 scale{1.0f};                                      // absolute lossy scale the shape was built with
  bool parked = false;  // disabled static collider: stays in the broadphase, never paired or hit
};

struct BodyRecord {
  Impl* impl = nullptr;
  Rigidbody* rb = nullptr;
  const Transform* transform = nullptr;
  size_t index = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;  // the shape when there is no single direct one (kept, refilled)
  ColliderRecord* direct = nullptr;           // the single solid collider used as the shape
  std::vector<ColliderRecord*> colliders;     // solid children and body triggers
  bool kinematic = false;                     // isKinematic, or held because the mass is bad
  bool hasMoveTarget = false;
  btTransform moveTarget;
  uint32_t version = 0;
  btVector3 preVelocity{0, 0, 0};  // linear velocity before the last step
};

}  // namespace engine::physics_detail
