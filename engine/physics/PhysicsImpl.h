// Private to engine/physics: the parts of the physics system its sources share - tuning
// constants, Bullet/glm conversions, contact pair state, the dispatcher and dynamics
// world subclasses and Impl, which owns the Bullet world and the records.
//
//   PhysicsWorld.cpp     the system: creation, gravity, registration calls, stats
//   PhysicsShapes.cpp    collider records: shapes, placing them in the world
//   PhysicsBodies.cpp    body records: configuration, compound shapes
//   PhysicsStep.cpp      the fixed step: transform sync in, write-back out
//   PhysicsContacts.cpp  pair filtering, contact and trigger pairs, notifications
//   PhysicsQueries.cpp   ray casts
//   PhysicsPointer.cpp   pointer down, drag and up on colliders
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace physics_detail {

// Solid pairs count as touching up to this gap (Bullet keeps points slightly apart).
inline constexpr float kContactOffset = 0.01f;
// Bodies slower than this for kSleepDelay seconds are put to sleep (velocity exactly 0).
inline constexpr float kSleepLinear = 0.2f;
inline constexpr float kSleepAngular = 0.3f;
inline constexpr float kSleepDelay = 0.5f;
// Impacts slower than this do not bounce, so resting bodies settle.
inline constexpr float kBounceThreshold = 0.5f;
// Contact solver passes per step: enough for piles of small bodies to settle.
inline constexpr int kSolverIterations = 6;
// Touching pairs there is room for from the start (more grow the lists once).
inline constexpr size_t kPairsReserved = 64;
// Ray casts with an infinite length stop here.
inline constexpr float kMaxRayLength = 1e5f;

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat ToGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline btTransform ObjectPose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }
inline btTransform ColliderPose(const Transform& t, const Vec3& center) {
  return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(center)));
}

inline Vec3 AbsScale(const Transform& t) { return glm::abs(t.lossyScale()); }

inline bool Finite(float f) { return std::isfinite(f); }

// Pairs use the average of both materials.
inline btScalar CombineAverage(const btCollisionObject* a, const btCollisionObject* b, btScalar va, btScalar vb) {
  (void)a;
  (void)b;
  return (va + vb) * btScalar(0.5);
}
inline btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return CombineAverage(a, b, a->getFriction(), b->getFriction());
}
inline btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return CombineAverage(a, b, a->getRestitution(), b->getRestitution());
}

// Linear drag as v /= 1 + drag * dt per step, expressed as Bullet's (1 - d)^dt damping.
inline btScalar DampingFor(float drag, float dt) {
  if (!(drag > 0.0f) || !(dt > 0.0f)) return 0;
  double f = std::pow(1.0 + static_cast<double>(drag) * dt, -1.0 / dt);
  return static_cast<btScalar>(std::clamp(1.0 - f, 0.0, 1.0));
}

class Dispatcher;

// What a side of a pair is.
struct Side {
  ColliderRecord* collider = nullptr;
  BodyRecord* body = nullptr;  // null for a static collider
};

struct PairState {
  uint64_t serialA = 0, serialB = 0;  // serialA < serialB
  Ref<Collider> a, b;
  Ref<Rigidbody> bodyA, bodyB;
  bool trigger = false;
  int count = 0;
  std::array<Vec3, Collision::kMaxContacts> points{};
  std::array<Vec3, Collision::kMaxContacts> normals{};  // from b towards a
  std::array<float, Collision::kMaxContacts> separations{};
  std::array<float, Collision::kMaxContacts> impulses{};
  Vec3 velocityA{0.0f}, velocityB{0.0f};
};

enum class EventKind { Enter, Stay, Exit };
struct PairEvent {
  EventKind kind;
  const PairState* pair;
};

class Dispatcher final : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) {
    m_manifoldsPtr.reserve(256);  // touching pairs grow the list once past this, not step by step
  }
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

// Collision detection runs at the end of each step, on the poses the step produced, so
// that notifications describe where bodies are now (a dropped ball reports its landing
// in the step it reaches the floor, not one later). The next step's solver reuses those
// contacts; detection runs again at its start only when code moved something between.
struct Impl;
void MoveBodyTriggers(Impl& impl);

class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  bool detectAtStart = true;
  Impl* impl = nullptr;

 protected:
  void internalSingleStepSimulation(btScalar timeStep) override {
    predictUnconstraintMotion(timeStep);
    btDispatcherInfo& info = getDispatchInfo();
    info.m_timeStep = timeStep;
    info.m_stepCount = 0;
    info.m_debugDraw = getDebugDrawer();
    createPredictiveContacts(timeStep);
    if (detectAtStart) performDiscreteCollisionDetection();
    calculateSimulationIslands();
    getSolverInfo().m_timeStep = timeStep;
    solveConstraints(getSolverInfo());
    integrateTransforms(timeStep);
    MoveBodyTriggers(*impl);
    updateActions(timeStep);
    updateActivationState(timeStep);
    performDiscreteCollisionDetection();
  }
};

struct Impl {
  explicit Impl(PhysicsWorld& o) : owner(o), dispatcher(&config), dynamics(&dispatcher, &broadphase, &solver, &config) {
    dynamics.impl = this;
    dynamics.setGravity(btVector3(0, btScalar(-9.81), 0));
    dynamics.setForceUpdateAllAabbs(false);  // statics are updated when they move
    dynamics.getSolverInfo().m_restitutionVelocityThreshold = kBounceThreshold;
    dynamics.getSolverInfo().m_numIterations = kSolverIterations;
    gCalculateCombinedFrictionCallback = &CombineFriction;
    gCalculateCombinedRestitutionCallback = &CombineRestitution;
    gDeactivationTime = kSleepDelay;
    previous.reserve(kPairsReserved);
    current.reserve(kPairsReserved);
    events.reserve(2 * kPairsReserved);
  }

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dynamics;
  bool dirty = true;  // something moved or changed since the last detection

  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  // Disabled static colliders, still in the broadphase (its pairs are kept, so switching
  // one on again costs nothing there) but skipped by the narrowphase and by rays; `index`
  // is their place here.
  std::vector<std::unique_ptr<ColliderRecord>> parked;
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  // Records let go, kept for the next collider or body added (BulletWorld.h).
  std::vector<std::unique_ptr<ColliderRecord>> spareColliders;
  std::vector<std::unique_ptr<BodyRecord>> spareBodies;
  // Scratch lists of the record calls (none of them runs inside another of the same).
  std::vector<Collider*> scratchBelow;
  std::vector<ColliderRecord*> scratchSolids, scratchAttached;
  uint64_t nextSerial = 1;
  uint64_t syncedFrame = ~0ull;

  std::vector<PairState> previous, current;
  std::vector<PairEvent> events;
  std::vector<Ref<Component>> receivers;
  std::vector<Collider*> refreshList;
  int lastEvents = 0;

  Ref<GameObject> pressedObject, pressedBodyObject;
  bool pressed = false;

  // ---- records
  ColliderRecord* AddCollider(Collider* c, uint64_t serial);
  void RemoveCollider(Collider* c);
  void Release(std::unique_ptr<ColliderRecord> rec);  // to the spares
  void Park(Collider* c);                             // disabled: a static collider is switched off, others removed
  bool Unpark(Collider* c);                           // false when it must be built afresh (it was let go)
  void DropParked(Collider* c);
  void ReserveRecords(size_t bodyCount, size_t colliderCount);
  bool BuildShape(ColliderRecord& rec);
  void PlaceInWorld(ColliderRecord& rec);
  void TakeOutOfWorld(ColliderRecord& rec);
  BodyRecord* BodyFor(const Collider* c) const;
  BodyRecord* AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void ConfigureBody(BodyRecord& b);
  void RebuildBodyShape(BodyRecord& b);
  bool CanBeDirect(const BodyRecord& b, const ColliderRecord& c) const;
  void AddBodyToWorld(BodyRecord& b);
  void RemoveBodyFromWorld(BodyRecord& b);

  // ---- step
  void Sync(float dt);
  void WriteBack();
  void CollectPairs();
  void Deliver();
  void DeliverTo(const PairState& p, bool sideA, EventKind kind);
  ColliderRecord* Resolve(const btCollisionObject* o, int index) const;
  void GatherReceivers(GameObject* a, GameObject* b);
};

}  // namespace physics_detail
}  // namespace engine
