// The physics system over one Bullet dynamics world: records for colliders and bodies,
// the fixed step with transform sync and write-back, contact and trigger tracking with
// notifications, ray casts and pointer events on colliders.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Systems.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Collider2D.h"

namespace engine {
namespace physics_detail {
namespace {

// Solid pairs count as touching up to this gap (Bullet keeps points slightly apart).
constexpr float kContactOffset = 0.01f;
// Bodies slower than this for kSleepDelay seconds are put to sleep (velocity exactly 0).
constexpr float kSleepLinear = 0.2f;
constexpr float kSleepAngular = 0.3f;
constexpr float kSleepDelay = 0.5f;
// Impacts slower than this do not bounce, so resting bodies settle.
constexpr float kBounceThreshold = 0.5f;
// Contact solver passes per step: enough for piles of small bodies to settle.
constexpr int kSolverIterations = 6;
// Ray casts with an infinite length stop here.
constexpr float kMaxRayLength = 1e5f;

btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 ToGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat ToGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

btTransform ObjectPose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }
btTransform ColliderPose(const Transform& t, const Vec3& center) {
  return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(center)));
}

Vec3 AbsScale(const Transform& t) { return glm::abs(t.lossyScale()); }

bool Finite(float f) { return std::isfinite(f); }

// Pairs use the average of both materials.
btScalar CombineAverage(const btCollisionObject* a, const btCollisionObject* b, btScalar va, btScalar vb) {
  (void)a;
  (void)b;
  return (va + vb) * btScalar(0.5);
}
btScalar CombineFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return CombineAverage(a, b, a->getFriction(), b->getFriction());
}
btScalar CombineRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return CombineAverage(a, b, a->getRestitution(), b->getRestitution());
}

// Linear drag as v /= 1 + drag * dt per step, expressed as Bullet's (1 - d)^dt damping.
btScalar DampingFor(float drag, float dt) {
  if (!(drag > 0.0f) || !(dt > 0.0f)) return 0;
  double f = std::pow(1.0 + static_cast<double>(drag) * dt, -1.0 / dt);
  return static_cast<btScalar>(std::clamp(1.0 - f, 0.0, 1.0));
}

}  // namespace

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
  explicit Dispatcher(btCollisionConfiguration* c) : btCollisionDispatcher(c) {}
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
  }

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld dynamics;
  bool dirty = true;  // something moved or changed since the last detection

  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  std::vector<std::unique_ptr<BodyRecord>> bodies;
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
  bool BuildShape(ColliderRecord& rec);
  void PlaceInWorld(ColliderRecord& rec);
  void TakeOutOfWorld(ColliderRecord& rec);
  BodyRecord* BodyFor(const Collider* c) const;
  BodyRecord* AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void ConfigureBody(BodyRecord& b);
  void RebuildBodyShape(BodyRecord& b);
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

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  auto side = [](const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kBodyObject) {
      s.body = static_cast<BodyRecord*>(o->getUserPointer());
    } else {
      s.collider = static_cast<ColliderRecord*>(o->getUserPointer());
      s.body = s.collider ? s.collider->body : nullptr;
    }
    return s;
  };
  Side sa = side(a), sb = side(b);
  if (sa.body && sa.body == sb.body) return false;  // a body's trigger against its own body
  bool trigger =
      (sa.collider && sa.collider->collider->isTrigger()) || (sb.collider && sb.collider->collider->isTrigger());
  if (trigger) return sa.body || sb.body;
  bool dynamicA = sa.body && !sa.body->kinematic;
  bool dynamicB = sb.body && !sb.body->kinematic;
  return dynamicA || dynamicB;
}

// ---------------------------------------------------------------- colliders

bool Impl::BuildShape(ColliderRecord& rec) {
  Collider& c = *rec.collider;
  const Transform& t = *rec.transform;
  rec.scale = AbsScale(t);
  const Vec3 s = rec.scale;
  const std::string path = c.gameObject()->Path();
  rec.shape.reset();
  switch (c.kind()) {
    case Collider::Kind::Box: {
      Vec3 half = static_cast<BoxCollider&>(c).size() * s * 0.5f;
      if (!IsFinite(half) || half.x <= 0.0f || half.y <= 0.0f || half.z <= 0.0f) {
        LogWarning("BoxCollider '", path, "': size x scale (", half.x * 2, ", ", half.y * 2, ", ", half.z * 2,
                   ") is not positive; left out of physics");
        return false;
      }
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      box->setMargin(std::min(btScalar(0.04), btScalar(0.2) * std::min({half.x, half.y, half.z})));
      rec.shape = std::move(box);
      break;
    }
    case Collider::Kind::Sphere: {
      float r = static_cast<SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z});
      if (!Finite(r) || r <= 0.0f) {
        LogWarning("SphereCollider '", path, "': radius ", r, " is not positive; left out of physics");
        return false;
      }
      rec.shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case Collider::Kind::Capsule: {
      auto& cap = static_cast<CapsuleCollider&>(c);
      int axis = std::clamp(cap.direction(), 0, 2);
      float along = s[axis];
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = cap.radius() * across;
      float h = cap.height() * along;
      if (!Finite(r) || !Finite(h) || r <= 0.0f || h < 0.0f) {
        LogWarning("CapsuleCollider '", path, "': radius ", r, " / height ", h, " is not valid; left out of physics");
        return false;
      }
      float cylinder = std::max(0.0f, h - 2.0f * r);
      if (axis == 0)
        rec.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (axis == 1)
        rec.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else
        rec.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      break;
    }
    case Collider::Kind::Mesh: {
      auto& mesh = static_cast<MeshCollider&>(c);
      const auto& verts = mesh.vertices();
      const auto& idx = mesh.indices();
      bool onBody = BodyFor(&c) != nullptr;
      bool hull = mesh.convex() || onBody;
      if (!mesh.convex() && onBody)
        LogWarning("MeshCollider '", path, "': a triangle mesh cannot move with a body; using its convex hull");
      rec.meshVertices.clear();
      rec.meshIndices.clear();
      for (const Vec3& v : verts) {
        Vec3 p = v * s;
        if (!IsFinite(p)) continue;
        rec.meshVertices.insert(rec.meshVertices.end(), {p.x, p.y, p.z});
      }
      if (hull) {
        if (rec.meshVertices.size() < 3 * 4) {
          LogWarning("MeshCollider '", path, "': ", rec.meshVertices.size() / 3,
                     " usable vertices cannot make a convex hull; left out of physics");
          return false;
        }
        auto shape =
            std::make_unique<btConvexHullShape>(rec.meshVertices.data(), static_cast<int>(rec.meshVertices.size() / 3),
                                                static_cast<int>(3 * sizeof(float)));
        shape->optimizeConvexHull();
        shape->setMargin(btScalar(0.01));
        rec.shape = std::move(shape);
        rec.meshVertices.clear();
        break;
      }
      if (rec.meshVertices.size() != verts.size() * 3) {
        LogWarning("MeshCollider '", path, "': vertices are not finite; left out of physics");
        return false;
      }
      const uint32_t n = static_cast<uint32_t>(verts.size());
      size_t skipped = 0;
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (idx[i] >= n || idx[i + 1] >= n || idx[i + 2] >= n) {
          ++skipped;
          continue;
        }
        rec.meshIndices.insert(rec.meshIndices.end(),
                               {static_cast<int>(idx[i]), static_cast<int>(idx[i + 1]), static_cast<int>(idx[i + 2])});
      }
      if (skipped > 0 || idx.size() % 3 != 0)
        LogWarning("MeshCollider '", path, "': ", skipped, " triangles with indices out of range and ", idx.size() % 3,
                   " trailing indices skipped");
      if (rec.meshIndices.empty()) {
        LogWarning("MeshCollider '", path, "': the mesh has no triangles; left out of physics");
        return false;
      }
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(rec.meshIndices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(rec.meshIndices.data());
      part.m_triangleIndexStride = static_cast<int>(3 * sizeof(int));
      part.m_numVertices = static_cast<int>(rec.meshVertices.size() / 3);
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(rec.meshVertices.data());
      part.m_vertexStride = static_cast<int>(3 * sizeof(float));
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      rec.meshArray = std::make_unique<btTriangleIndexVertexArray>();
      rec.meshArray->addIndexedMesh(part, PHY_INTEGER);
      rec.shape = std::make_unique<btBvhTriangleMeshShape>(rec.meshArray.get(), true);
      break;
    }
  }
  rec.shape->setUserPointer(&rec);
  return true;
}

BodyRecord* Impl::BodyFor(const Collider* c) const {
  for (const GameObject* g = c->gameObject(); g; g = g->parent()) {
    for (auto& comp : g->components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb && rb->record_ && rb->enabled()) return rb->record_;
    }
  }
  return nullptr;
}

void Impl::PlaceInWorld(ColliderRecord& rec) {
  dirty = true;
  Collider& c = *rec.collider;
  rec.body = BodyFor(&c);
  rec.version = rec.transform->version();
  if (rec.body && !c.isTrigger()) {
    rec.solidChild = true;
    rec.body->colliders.push_back(&rec);
    RebuildBodyShape(*rec.body);
    return;
  }
  auto obj = std::make_unique<btCollisionObject>();
  obj->setCollisionShape(rec.shape.get());
  obj->setWorldTransform(ColliderPose(*rec.transform, c.center()));
  obj->setInterpolationWorldTransform(obj->getWorldTransform());
  obj->setFriction(c.friction());
  obj->setRestitution(c.bounciness());
  obj->setUserPointer(&rec);
  obj->setUserIndex(kColliderObject);
  int flags = c.isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (rec.body) {
    rec.localToBody = ObjectPose(*rec.body->transform).inverse() * obj->getWorldTransform();
    obj->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    obj->setActivationState(DISABLE_DEACTIVATION);
    rec.body->colliders.push_back(&rec);
    dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  } else {
    obj->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    obj->setActivationState(ISLAND_SLEEPING);
    dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  rec.object = std::move(obj);
}

void Impl::TakeOutOfWorld(ColliderRecord& rec) {
  dirty = true;
  if (rec.object) {
    dynamics.removeCollisionObject(rec.object.get());
    rec.object.reset();
  }
  if (BodyRecord* b = rec.body) {
    b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &rec), b->colliders.end());
    rec.body = nullptr;
    if (rec.solidChild) {
      rec.solidChild = false;
      rec.childIndex = -1;
      RebuildBodyShape(*b);
    }
  }
}

ColliderRecord* Impl::AddCollider(Collider* c, uint64_t serial) {
  auto rec = std::make_unique<ColliderRecord>();
  rec->impl = this;
  rec->collider = c;
  rec->transform = &c->transform();
  if (!BuildShape(*rec)) return nullptr;
  rec->serial = serial ? serial : nextSerial++;
  rec->index = colliders.size();
  ColliderRecord* raw = rec.get();
  colliders.push_back(std::move(rec));
  c->record_ = raw;
  PlaceInWorld(*raw);
  return raw;
}

void Impl::RemoveCollider(Collider* c) {
  ColliderRecord* rec = c->record_;
  if (!rec) return;
  TakeOutOfWorld(*rec);
  c->record_ = nullptr;
  size_t i = rec->index;
  if (i + 1 != colliders.size()) {
    colliders[i] = std::move(colliders.back());
    colliders[i]->index = i;
  }
  colliders.pop_back();
}

// ---------------------------------------------------------------- bodies

void Impl::ConfigureBody(BodyRecord& b) {
  Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const float m = rb.mass();
  const bool badMass = !(Finite(m) && m > 0.0f);
  if (badMass && !rb.isKinematic())
    LogWarning("Rigidbody '", rb.gameObject()->Path(), "': mass ", m, " is not positive; the body is held in place");
  b.kinematic = rb.isKinematic() || badMass;

  int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(1, 1, 1);
    const btCollisionShape* shape = body.getCollisionShape();
    bool hasShape = b.direct || (b.compound && b.compound->getNumChildShapes() > 0);
    if (hasShape)
      shape->calculateLocalInertia(m, inertia);
    else
      inertia *= m;
    body.setMassProps(m, inertia);
    body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  const float dt = owner.world().time().fixedDeltaTime;
  body.setDamping(DampingFor(rb.drag(), dt), DampingFor(rb.angularDrag(), dt));
  const int k = rb.constraints();
  body.setLinearFactor(
      btVector3((k & kFreezePositionX) ? 0 : 1, (k & kFreezePositionY) ? 0 : 1, (k & kFreezePositionZ) ? 0 : 1));
  body.setAngularFactor(
      btVector3((k & kFreezeRotationX) ? 0 : 1, (k & kFreezeRotationY) ? 0 : 1, (k & kFreezeRotationZ) ? 0 : 1));
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  if (rb.useGravity())
    body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(rb.useGravity() ? dynamics.getGravity() : btVector3(0, 0, 0));
  ColliderRecord* first = b.direct;
  if (!first)
    for (ColliderRecord* c : b.colliders)
      if (c->solidChild) {
        first = c;
        break;
      }
  body.setFriction(first ? first->collider->friction() : 0.6f);
  body.setRestitution(first ? first->collider->bounciness() : 0.0f);
}

void Impl::AddBodyToWorld(BodyRecord& b) {
  dirty = true;
  dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // addRigidBody resets the gravity from the world; keep the body's own choice.
  b.body->setGravity(b.rb->useGravity() ? dynamics.getGravity() : btVector3(0, 0, 0));
}

void Impl::RemoveBodyFromWorld(BodyRecord& b) {
  dirty = true;
  if (b.body->getBroadphaseHandle()) dynamics.removeRigidBody(b.body.get());
}

void Impl::RebuildBodyShape(BodyRecord& b) {
  RemoveBodyFromWorld(b);
  std::vector<ColliderRecord*> solids;
  for (ColliderRecord* c : b.colliders)
    if (c->solidChild) solids.push_back(c);
  b.direct = nullptr;
  auto oldCompound = std::move(b.compound);  // the body may still point at it until reset below
  if (solids.size() == 1 && solids[0]->collider->gameObject() == b.rb->gameObject() &&
      solids[0]->collider->center() == Vec3(0.0f)) {
    b.direct = solids[0];
    solids[0]->childIndex = -1;
    b.body->setCollisionShape(solids[0]->shape.get());
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
    const btTransform inv = ObjectPose(*b.transform).inverse();
    for (ColliderRecord* c : solids) {
      c->childIndex = b.compound->getNumChildShapes();
      b.compound->addChildShape(inv * ColliderPose(*c->transform, c->collider->center()), c->shape.get());
    }
    b.body->setCollisionShape(b.compound.get());
  }
  oldCompound.reset();
  ConfigureBody(b);
  AddBodyToWorld(b);
}

BodyRecord* Impl::AddBody(Rigidbody* rb) {
  auto rec = std::make_unique<BodyRecord>();
  rec->impl = this;
  rec->rb = rb;
  rec->transform = &rb->transform();
  rec->index = bodies.size();
  rec->compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, rec->compound.get(), btVector3(1, 1, 1));
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserPointer(rec.get());
  rec->body->setUserIndex(kBodyObject);
  rec->body->setWorldTransform(ObjectPose(*rec->transform));
  rec->body->setInterpolationWorldTransform(rec->body->getWorldTransform());
  rec->version = rec->transform->version();
  BodyRecord* raw = rec.get();
  bodies.push_back(std::move(rec));
  rb->record_ = raw;

  // Colliders below that now belong to this body move over to it.
  std::vector<Collider*> below;
  rb->gameObject()->GetComponentsInChildren<Collider>(below, false);
  for (Collider* c : below) {
    ColliderRecord* cr = c->record_;
    if (!cr || BodyFor(c) != raw || cr->body == raw) continue;
    TakeOutOfWorld(*cr);
    cr->body = raw;
    cr->version = cr->transform->version();
    if (c->isTrigger()) {
      cr->body = nullptr;
      PlaceInWorld(*cr);
    } else {
      cr->solidChild = true;
      raw->colliders.push_back(cr);
    }
  }
  RebuildBodyShape(*raw);
  return raw;
}

void Impl::RemoveBody(Rigidbody* rb) {
  BodyRecord* b = rb->record_;
  if (!b) return;
  RemoveBodyFromWorld(*b);
  rb->record_ = nullptr;
  // Colliders fall back to a body further up, or become static. Those whose object is
  // going inactive with it are left out until they are removed a moment later.
  std::vector<ColliderRecord*> attached = b->colliders;
  b->colliders.clear();
  for (ColliderRecord* cr : attached) {
    if (cr->object) {
      dynamics.removeCollisionObject(cr->object.get());
      cr->object.reset();
    }
    cr->body = nullptr;
    cr->solidChild = false;
    cr->childIndex = -1;
    bool staysActive = true;
    for (const GameObject* g = cr->collider->gameObject(); g; g = g->parent())
      if (!g->activeInHierarchy()) {
        staysActive = false;
        break;
      }
    if (staysActive) PlaceInWorld(*cr);
  }
  size_t i = b->index;
  if (i + 1 != bodies.size()) {
    bodies[i] = std::move(bodies.back());
    bodies[i]->index = i;
  }
  bodies.pop_back();
}

// ---------------------------------------------------------------- step

void Impl::Sync(float dt) {
  (void)dt;
  refreshList.clear();
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    btRigidBody& body = *b.body;
    const uint32_t v = b.transform->version();
    if (b.hasMoveTarget && b.kinematic) {
      // Swept: Bullet derives the velocity from the interpolation pose to this one.
      body.setWorldTransform(b.moveTarget);
      dynamics.updateSingleAabb(&body);
      dirty = true;
    } else if (v != b.version) {
      if (!IsFinite(b.transform->position())) {
        LogWarning("Rigidbody '", b.rb->gameObject()->Path(), "': position is not finite; the body stays where it was");
      } else {
        const btTransform pose = ObjectPose(*b.transform);
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        if (!b.kinematic) body.activate(true);
        dynamics.updateSingleAabb(&body);
        dirty = true;
      }
      b.version = v;
    }
    for (ColliderRecord* c : b.colliders) {
      if (c->transform->version() == c->version) continue;
      c->version = c->transform->version();
      if (AbsScale(*c->transform) != c->scale) {
        refreshList.push_back(c->collider);
        continue;
      }
      dirty = true;
      const btTransform pose = ColliderPose(*c->transform, c->collider->center());
      const btTransform inv = ObjectPose(*b.transform).inverse();
      if (c->object) {
        c->localToBody = inv * pose;
        c->object->setWorldTransform(pose);
        dynamics.updateSingleAabb(c->object.get());
      } else if (c->childIndex >= 0 && b.compound) {
        b.compound->updateChildTransform(c->childIndex, inv * pose, true);
      }
    }
  }
  for (auto& cp : colliders) {
    ColliderRecord& c = *cp;
    if (c.body || c.transform->version() == c.version) continue;
    c.version = c.transform->version();
    if (AbsScale(*c.transform) != c.scale || BodyFor(c.collider)) {
      refreshList.push_back(c.collider);
      continue;
    }
    c.object->setWorldTransform(ColliderPose(*c.transform, c.collider->center()));
    dynamics.updateSingleAabb(c.object.get());
    dirty = true;
  }
  for (Collider* c : refreshList) owner.RefreshCollider(c);
  refreshList.clear();
}

void Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
      if (!b.hasMoveTarget) continue;
      b.hasMoveTarget = false;
    } else if (!body.isActive()) {
      continue;
    }
    const btTransform& t = body.getWorldTransform();
    GameObject* g = b.rb->gameObject();
    g->transform().SetPositionAndRotation(ToGlm(t.getOrigin()), ToGlm(t.getRotation()));
    b.version = b.transform->version();
    // Its colliders moved with it (body triggers already followed inside the step).
    for (ColliderRecord* c : b.colliders) c->version = c->transform->version();
  }
}

void MoveBodyTriggers(Impl& impl) {
  for (auto& bp : impl.bodies) {
    BodyRecord& b = *bp;
    if (!b.body->isActive()) continue;
    for (ColliderRecord* c : b.colliders) {
      if (!c->object) continue;
      c->object->setWorldTransform(b.body->getWorldTransform() * c->localToBody);
      impl.dynamics.updateSingleAabb(c->object.get());
    }
  }
}

ColliderRecord* Impl::Resolve(const btCollisionObject* o, int index) const {
  if (o->getUserIndex() == kColliderObject) return static_cast<ColliderRecord*>(o->getUserPointer());
  auto* b = static_cast<BodyRecord*>(o->getUserPointer());
  if (!b) return nullptr;
  if (b->direct) return b->direct;
  if (!b->compound || index < 0 || index >= b->compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderRecord*>(b->compound->getChildShape(index)->getUserPointer());
}

void Impl::CollectPairs() {
  current.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const size_t firstOfManifold = current.size();
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRecord* c0 = Resolve(o0, pt.m_index0);
      ColliderRecord* c1 = Resolve(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool trigger = c0->collider->isTrigger() || c1->collider->isTrigger();
      if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
      const bool swap = c0->serial > c1->serial;
      ColliderRecord* a = swap ? c1 : c0;
      ColliderRecord* b = swap ? c0 : c1;
      PairState* p = nullptr;
      for (size_t k = firstOfManifold; k < current.size(); ++k)
        if (current[k].serialA == a->serial && current[k].serialB == b->serial) {
          p = &current[k];
          break;
        }
      if (!p) {
        p = &current.emplace_back();
        p->serialA = a->serial;
        p->serialB = b->serial;
        p->a = a->collider;
        p->b = b->collider;
        p->bodyA = a->body ? a->body->rb : nullptr;
        p->bodyB = b->body ? b->body->rb : nullptr;
        p->trigger = trigger;
        p->count = 0;
        p->velocityA = a->body ? ToGlm(a->body->preVelocity) : Vec3(0.0f);
        p->velocityB = b->body ? ToGlm(b->body->preVelocity) : Vec3(0.0f);
      }
      if (p->count >= Collision::kMaxContacts) continue;
      const int k = p->count++;
      // m_normalWorldOnB points from body 1 towards body 0.
      const Vec3 towards0 = ToGlm(pt.m_normalWorldOnB);
      p->normals[static_cast<size_t>(k)] = swap ? -towards0 : towards0;
      p->points[static_cast<size_t>(k)] = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      p->separations[static_cast<size_t>(k)] = pt.getDistance();
      p->impulses[static_cast<size_t>(k)] = pt.getAppliedImpulse();
    }
  }
  std::sort(current.begin(), current.end(), [](const PairState& x, const PairState& y) {
    return x.serialA != y.serialA ? x.serialA < y.serialA : x.serialB < y.serialB;
  });
  // Two manifolds may carry the same collider pair (rare); keep the first.
  current.erase(std::unique(current.begin(), current.end(),
                            [](const PairState& x, const PairState& y) {
                              return x.serialA == y.serialA && x.serialB == y.serialB;
                            }),
                current.end());
}

namespace {
bool SameRecord(const Ref<Collider>& ref, uint64_t serial) {
  Collider* c = ref.get();
  return c && c->record_ && c->record_->serial == serial;
}
}  // namespace

void Impl::Deliver() {
  // previous holds the last step's pairs, current this step's; both sorted.
  events.clear();
  size_t i = 0, j = 0;
  while (i < previous.size() || j < current.size()) {
    const bool takePrev =
        j == current.size() ||
        (i < previous.size() && (previous[i].serialA != current[j].serialA ? previous[i].serialA < current[j].serialA
                                                                           : previous[i].serialB < current[j].serialB));
    const bool same = i < previous.size() && j < current.size() && previous[i].serialA == current[j].serialA &&
                      previous[i].serialB == current[j].serialB;
    if (same) {
      events.push_back({EventKind::Stay, &current[j]});
      ++i, ++j;
    } else if (takePrev) {
      const PairState& p = previous[i++];
      // A pair whose collider was removed ends without an exit call.
      if (SameRecord(p.a, p.serialA) && SameRecord(p.b, p.serialB)) events.push_back({EventKind::Exit, &p});
    } else {
      events.push_back({EventKind::Enter, &current[j++]});
    }
  }
  // Exits first, then enters and stays, each in pair order.
  lastEvents = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const PairEvent& e : events) {
      if ((e.kind == EventKind::Exit) != (pass == 0)) continue;
      const PairState& p = *e.pair;
      if (!SameRecord(p.a, p.serialA) || !SameRecord(p.b, p.serialB)) continue;
      ++lastEvents;
      DeliverTo(p, true, e.kind);
      if (!SameRecord(p.a, p.serialA) || !SameRecord(p.b, p.serialB)) continue;
      DeliverTo(p, false, e.kind);
    }
  }
  events.clear();
}

void Impl::GatherReceivers(GameObject* a, GameObject* b) {
  receivers.clear();
  if (a)
    for (auto& c : a->components()) receivers.emplace_back(c.get());
  if (b && b != a)
    for (auto& c : b->components()) receivers.emplace_back(c.get());
}

void Impl::DeliverTo(const PairState& p, bool sideA, EventKind kind) {
  Collider* self = sideA ? p.a.get() : p.b.get();
  Collider* other = sideA ? p.b.get() : p.a.get();
  Rigidbody* selfBody = sideA ? p.bodyA.get() : p.bodyB.get();
  GameObject* bodyObject = selfBody ? selfBody->gameObject() : nullptr;
  GatherReceivers(self->gameObject(), bodyObject);
  if (p.trigger) {
    for (auto& r : receivers) {
      Component* c = r.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      // A handler may have removed either collider; the record says whether it is still in.
      if (!SameRecord(p.a, p.serialA) || !SameRecord(p.b, p.serialB)) return;
      Collider* o = sideA ? p.b.get() : p.a.get();
      switch (kind) {
        case EventKind::Enter:
          c->OnTriggerEnter(*o);
          break;
        case EventKind::Stay:
          c->OnTriggerStay(*o);
          break;
        case EventKind::Exit:
          c->OnTriggerExit(*o);
          break;
      }
    }
    return;
  }
  Collision col;
  col.thisCollider = self;
  col.collider = other;
  col.gameObject = other->gameObject();
  col.rigidbody = sideA ? p.bodyB.get() : p.bodyA.get();
  col.relativeVelocity = sideA ? p.velocityA - p.velocityB : p.velocityB - p.velocityA;
  col.contactCount = kind == EventKind::Exit ? 0 : p.count;
  const float sign = sideA ? 1.0f : -1.0f;
  for (int k = 0; k < col.contactCount; ++k) {
    auto& cp = col.contacts[static_cast<size_t>(k)];
    cp.point = p.points[static_cast<size_t>(k)];
    cp.normal = p.normals[static_cast<size_t>(k)] * sign;
    cp.separation = p.separations[static_cast<size_t>(k)];
    cp.thisCollider = self;
    cp.otherCollider = other;
    col.impulse += cp.normal * p.impulses[static_cast<size_t>(k)];
  }
  for (auto& r : receivers) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    // A handler may have removed either collider; the record says whether it is still in.
    if (!SameRecord(p.a, p.serialA) || !SameRecord(p.b, p.serialB)) return;
    switch (kind) {
      case EventKind::Enter:
        c->OnCollisionEnter(col);
        break;
      case EventKind::Stay:
        c->OnCollisionStay(col);
        break;
      case EventKind::Exit:
        c->OnCollisionExit(col);
        break;
    }
  }
}

}  // namespace physics_detail

// ---------------------------------------------------------------- PhysicsWorld

using physics_detail::Impl;

namespace {
const SystemRegistrar kRegistrar{"physics", 100, [](World& w, const AppConfig&) -> std::unique_ptr<EngineSystem> {
                                   return std::make_unique<PhysicsWorld>(w);
                                 }};
}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(std::make_unique<Impl>(*this)) {
  world_.AddSystem(this);
  // Pick up whatever was enabled before the system existed: bodies first, so that
  // colliders join them.
  for (Rigidbody* rb : world_.FindObjectsOfType<Rigidbody>())
    if (rb->isActiveAndEnabled()) AddBody(rb);
  for (Collider* c : world_.FindObjectsOfType<Collider>())
    if (c->isActiveAndEnabled()) AddCollider(c);
  for (Collider2D* c : world_.FindObjectsOfType<Collider2D>())
    if (c->isActiveAndEnabled()) AddCollider2D(c);
}

PhysicsWorld::~PhysicsWorld() {
  world_.RemoveSystem(this);
  // Components outlive the system in some shutdown orders: cut their links first.
  for (auto& c : impl_->colliders) {
    if (c->object) impl_->dynamics.removeCollisionObject(c->object.get());
    c->collider->record_ = nullptr;
  }
  for (auto& b : impl_->bodies) {
    impl_->RemoveBodyFromWorld(*b);
    b->rb->record_ = nullptr;
  }
  impl_->colliders.clear();
  impl_->bodies.clear();
}

PhysicsWorld* PhysicsWorld::Of(const World& world) { return world.GetSystem<PhysicsWorld>(); }

Vec3 PhysicsWorld::gravity() const { return physics_detail::ToGlm(impl_->dynamics.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& g) {
  if (!IsFinite(g)) {
    LogWarning("gravity is not finite; unchanged");
    return;
  }
  impl_->dynamics.setGravity(physics_detail::ToBt(g));
  for (auto& b : impl_->bodies) {
    b->body->setGravity(b->rb->useGravity() ? physics_detail::ToBt(g) : btVector3(0, 0, 0));
    if (!b->kinematic) b->body->activate(true);
  }
}

void PhysicsWorld::AddCollider(Collider* c) {
  if (!c || c->record_) return;
  impl_->AddCollider(c, 0);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  if (c) impl_->RemoveCollider(c);
}

void PhysicsWorld::RefreshCollider(Collider* c) {
  if (!c) return;
  uint64_t serial = c->record_ ? c->record_->serial : 0;
  impl_->RemoveCollider(c);
  if (c->isActiveAndEnabled()) impl_->AddCollider(c, serial);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
  if (!rb || rb->record_) return;
  // Velocities set before the body existed (read before the record answers instead).
  const Vec3 v = rb->velocity(), w = rb->angularVelocity();
  physics_detail::BodyRecord* b = impl_->AddBody(rb);
  if (!b->kinematic) {
    b->body->setLinearVelocity(physics_detail::ToBt(v));
    b->body->setAngularVelocity(physics_detail::ToBt(w));
  }
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
  if (rb) impl_->RemoveBody(rb);
}

void PhysicsWorld::RefreshBody(Rigidbody* rb) {
  physics_detail::BodyRecord* b = rb ? rb->record_ : nullptr;
  if (!b) return;
  impl_->RemoveBodyFromWorld(*b);
  impl_->ConfigureBody(*b);
  impl_->AddBodyToWorld(*b);
}

void PhysicsWorld::AddCollider2D(Collider2D* c) {
  if (c && std::find(colliders2D_.begin(), colliders2D_.end(), c) == colliders2D_.end()) colliders2D_.push_back(c);
}

void PhysicsWorld::RemoveCollider2D(Collider2D* c) {
  colliders2D_.erase(std::remove(colliders2D_.begin(), colliders2D_.end(), c), colliders2D_.end());
}

void PhysicsWorld::SyncTransforms() {
  impl_->syncedFrame = world_.time().frameCount;
  impl_->Sync(world_.time().fixedDeltaTime);
}

void PhysicsWorld::FixedStep(float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  SyncTransforms();
  for (auto& b : impl_->bodies) b->preVelocity = b->body->getLinearVelocity();
  impl_->dynamics.detectAtStart = impl_->dirty;
  impl_->dynamics.stepSimulation(dt, 0, dt);
  impl_->dirty = false;
  impl_->WriteBack();
  impl_->CollectPairs();
  // Deliver compares the last step's pairs (previous) with this step's (current); then
  // this step's become the previous ones.
  impl_->Deliver();
  impl_->previous.swap(impl_->current);
}

bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) {
  hit = RaycastHit{};
  if (!IsFinite(ray.origin) || !IsFinite(ray.direction) || std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
  const float len = glm::length(ray.direction);
  if (!(len > 1e-12f)) return false;
  if (impl_->syncedFrame != world_.time().frameCount) SyncTransforms();
  const Vec3 dir = ray.direction / len;
  const float dist = std::min(maxDistance, physics_detail::kMaxRayLength);
  const btVector3 from = physics_detail::ToBt(ray.origin);
  const btVector3 to = physics_detail::ToBt(ray.origin + dir * dist);

  struct Closest final : btCollisionWorld::ClosestRayResultCallback {
    Closest(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {}
    int child = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  } cb(from, to);
  impl_->dynamics.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  physics_detail::ColliderRecord* rec = impl_->Resolve(cb.m_collisionObject, cb.child);
  if (!rec) return false;
  hit.collider = rec->collider;
  hit.gameObject = rec->collider->gameObject();
  hit.rigidbody = rec->body ? rec->body->rb : nullptr;
  hit.point = physics_detail::ToGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(physics_detail::ToGlm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * dist;
  return true;
}

PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats s;
  s.bodies = static_cast<int>(impl_->bodies.size());
  for (auto& c : impl_->colliders) s.staticColliders += c->body ? 0 : 1;
  for (auto& p : impl_->previous) (p.trigger ? s.triggerPairs : s.contactPairs)++;
  s.eventsLastStep = impl_->lastEvents;
  return s;
}

void PhysicsWorld::PointerEvents() {
  Input& in = world_.input();
  Impl& m = *impl_;
  auto send = [&](void (Component::*fn)()) {
    m.GatherReceivers(m.pressedObject.get(), m.pressedBodyObject.get());
    for (auto& r : m.receivers) {
      Component* c = r.get();
      if (c && c->isActiveAndEnabled()) (c->*fn)();
    }
  };
  const bool blocked = in.pointerConsumed() || in.IsPointerOverUI();
  if (m.pressed) {
    if (in.GetMouseButtonUp() || !in.GetMouseButton()) {
      m.pressed = false;
      send(&Component::OnPointerUp);
      m.pressedObject.Reset();
      m.pressedBodyObject.Reset();
    } else if (!blocked) {
      send(&Component::OnPointerDrag);
    }
  }
  if (!in.GetMouseButtonDown() || blocked || m.pressed) return;
  RaycastHit hit;
  if (!physics::RaycastFromScreen(world_, in.mousePosition(), hit)) return;
  m.pressed = true;
  m.pressedObject = hit.gameObject;
  GameObject* bodyObject = hit.rigidbody ? hit.rigidbody->gameObject() : nullptr;
  m.pressedBodyObject = bodyObject != hit.gameObject ? bodyObject : nullptr;
  send(&Component::OnPointerDown);
}

namespace physics {

bool Raycast(World& world, const Ray& ray, float maxDistance, RaycastHit& hit) {
  PhysicsWorld* p = PhysicsWorld::Of(world);
  if (!p) {
    hit = RaycastHit{};
    return false;
  }
  return p->Raycast(ray, maxDistance, hit);
}

bool RaycastFromScreen(World& world, Vec2 screenPoint, RaycastHit& hit, float maxDistance) {
  Ray ray;
  if (!world.ScreenPointToRay(screenPoint, ray)) {
    hit = RaycastHit{};
    return false;
  }
  return Raycast(world, ray, maxDistance, hit);
}

}  // namespace physics
}  // namespace engine
