// Body records: a Rigidbody's Bullet body, its mass, drag, constraints and kinematic state,
// and the shape made from its solid colliders.
#include "engine/physics/PhysicsImpl.h"

#include "engine/core/Log.h"

namespace engine {
namespace physics_detail {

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

bool Impl::CanBeDirect(const BodyRecord& b, const ColliderRecord& c) const {
  if (c.collider->center() != Vec3(0.0f)) return false;
  if (c.collider->gameObject() == b.rb->gameObject()) return true;
  // A collider on a child object that sits exactly on the body (a pooled object whose
  // look and collider are on its children) is the body's shape too: no compound needed.
  const Transform& ct = *c.transform;
  const Transform& bt = *b.transform;
  constexpr float kSame = 1e-6f;
  if (glm::length(ct.position() - bt.position()) > kSame) return false;
  return std::abs(std::abs(glm::dot(ct.rotation(), bt.rotation())) - 1.0f) <= kSame;
}

void Impl::RebuildBodyShape(BodyRecord& b) {
  RemoveBodyFromWorld(b);
  std::vector<ColliderRecord*>& solids = scratchSolids;
  solids.clear();
  for (ColliderRecord* c : b.colliders)
    if (c->solidChild) solids.push_back(c);
  b.direct = nullptr;
  // The compound is kept and refilled; the body is out of the world meanwhile.
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  if (solids.size() == 1 && CanBeDirect(b, *solids[0])) {
    b.direct = solids[0];
    solids[0]->childIndex = -1;
    b.body->setCollisionShape(solids[0]->shape.get());
  } else {
    const btTransform inv = ObjectPose(*b.transform).inverse();
    for (ColliderRecord* c : solids) {
      c->childIndex = compound.getNumChildShapes();
      compound.addChildShape(inv * ColliderPose(*c->transform, c->collider->center()), c->shape.get());
    }
    b.body->setCollisionShape(&compound);
  }
  solids.clear();
  ConfigureBody(b);
  AddBodyToWorld(b);
}

void Impl::ReserveRecords(size_t bodyCount, size_t colliderCount) {
  bodies.reserve(bodyCount);
  spareBodies.reserve(bodyCount);
  colliders.reserve(colliderCount);
  spareColliders.reserve(colliderCount);
  constexpr int kParts = 4;  // room in each body's compound and part list
  btSphereShape stand(1);    // fills the compounds once so that their lists have grown
  while (bodies.size() + spareBodies.size() < bodyCount) {
    auto rec = std::make_unique<BodyRecord>();
    rec->impl = this;
    rec->compound = std::make_unique<btCompoundShape>(true, kParts);
    for (int i = 0; i < kParts; ++i) rec->compound->addChildShape(btTransform::getIdentity(), &stand);
    while (rec->compound->getNumChildShapes() > 0) rec->compound->removeChildShapeByIndex(0);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, rec->compound.get(), btVector3(1, 1, 1));
    rec->body = std::make_unique<btRigidBody>(info);
    rec->colliders.reserve(kParts);
    spareBodies.push_back(std::move(rec));
  }
  // Spheres are what pooled objects mostly wear; a collider of another kind replaces it.
  while (colliders.size() + parked.size() + spareColliders.size() < colliderCount) {
    auto rec = std::make_unique<ColliderRecord>();
    rec->impl = this;
    rec->shape = std::make_unique<btSphereShape>(btScalar(0.5));
    spareColliders.push_back(std::move(rec));
  }
  // The broadphase takes a proxy and two tree nodes for each object it holds: blocks of
  // those sizes made and given back now wait in Bullet's block pool (BulletPool.h).
  const size_t objects = bodyCount + colliderCount;
  std::vector<void*> blocks;
  blocks.reserve(3 * objects);
  for (size_t i = 0; i < objects; ++i) {
    blocks.push_back(btAlignedAlloc(sizeof(btDbvtProxy), 16));
    blocks.push_back(btAlignedAlloc(sizeof(btDbvtNode), 16));
    blocks.push_back(btAlignedAlloc(sizeof(btDbvtNode), 16));
  }
  for (void* b : blocks) btAlignedFree(b);
}

BodyRecord* Impl::AddBody(Rigidbody* rb) {
  std::unique_ptr<BodyRecord> rec;
  if (!spareBodies.empty()) {
    rec = std::move(spareBodies.back());
    spareBodies.pop_back();
  } else {
    rec = std::make_unique<BodyRecord>();
    rec->compound = std::make_unique<btCompoundShape>(true, 0);
  }
  rec->impl = this;
  rec->rb = rb;
  rec->transform = &rb->transform();
  rec->index = bodies.size();
  rec->direct = nullptr;
  rec->colliders.clear();
  rec->kinematic = false;
  rec->hasMoveTarget = false;
  rec->preVelocity = btVector3(0, 0, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, rec->compound.get(), btVector3(1, 1, 1));
  if (rec->body) {  // a kept body starts afresh in its own storage
    rec->body->~btRigidBody();
    new (rec->body.get()) btRigidBody(info);
  } else {
    rec->body = std::make_unique<btRigidBody>(info);
  }
  rec->body->setUserPointer(rec.get());
  rec->body->setUserIndex(kBodyObject);
  rec->body->setWorldTransform(ObjectPose(*rec->transform));
  rec->body->setInterpolationWorldTransform(rec->body->getWorldTransform());
  rec->version = rec->transform->version();
  BodyRecord* raw = rec.get();
  bodies.push_back(std::move(rec));
  rb->record_ = raw;

  // Colliders below that now belong to this body move over to it.
  std::vector<Collider*>& below = scratchBelow;
  below.clear();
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
  below.clear();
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
  std::vector<ColliderRecord*>& attached = scratchAttached;
  attached.assign(b->colliders.begin(), b->colliders.end());
  b->colliders.clear();
  for (ColliderRecord* cr : attached) {
    if (cr->object) {
      dynamics.removeCollisionObject(cr->object.get());
      cr->spareObject = std::move(cr->object);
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
  attached.clear();
  size_t i = b->index;
  std::unique_ptr<BodyRecord> own = std::move(bodies[i]);
  if (i + 1 != bodies.size()) {
    bodies[i] = std::move(bodies.back());
    bodies[i]->index = i;
  }
  bodies.pop_back();
  // Kept for the next body: emptied, out of the world.
  btCompoundShape& compound = *own->compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  own->body->setCollisionShape(&compound);
  own->direct = nullptr;
  own->rb = nullptr;
  own->transform = nullptr;
  spareBodies.push_back(std::move(own));
}

}  // namespace physics_detail
}  // namespace engine
