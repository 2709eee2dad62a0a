// The physics system over one Bullet dynamics world: its creation and registration,
// gravity, the calls that add and remove colliders and bodies, and its statistics. The
// rest lives beside it, a concept a file (PhysicsImpl.h lists them).
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletPool.h"
#include "engine/core/Systems.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsImpl.h"

namespace engine {

using physics_detail::Impl;

namespace {
// Puts off building the Bullet side until a collider, a body or a reservation first needs it, and
// passes the components' calls on to it. Components point at the records owned here through
// record_, and a null record_ means not in physics, so the add calls return early when it is set
// and the destructor nulls it. Gravity is also kept in this object, so it can be set and read
// before the Bullet world exists. 2D colliders sit in a plain list apart from that world.
const SystemRegistrar kRegistrar{"physics", 100, [](World& w, const AppConfig&) -> std::unique_ptr<EngineSystem> {
                                   return std::make_unique<PhysicsWorld>(w);
                                 }};
}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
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

physics_detail::Impl& PhysicsWorld::Made() {
  // RemoveCollider, RemoveBody, ParkCollider and stats test impl_ themselves, so they don't build
  // a world only to find it empty.
  if (!impl_) {
    physics_detail::InstallBulletPool();  // before Bullet's first allocation
    impl_ = std::make_unique<Impl>(*this);
    // A SetGravity made before this point only stored its value, so it is applied here.
    impl_->dynamics.setGravity(physics_detail::ToBt(gravity_));
  }
  return *impl_;
}

PhysicsWorld::~PhysicsWorld() {
  world_.RemoveSystem(this);
  if (!impl_) return;
  // Components outlive the system in some shutdown orders: cut their links first.
  for (auto& c : impl_->colliders) {
    // Bullet's world holds raw pointers, so an object must leave it before its record frees it.
    if (c->object) impl_->dynamics.removeCollisionObject(c->object.get());
    c->collider->record_ = nullptr;
  }
  for (auto& c : impl_->parked) {
    if (c->object) impl_->dynamics.removeCollisionObject(c->object.get());
    c->collider->parked_ = nullptr;
  }
  for (auto& b : impl_->bodies) {
    impl_->RemoveBodyFromWorld(*b);
    b->rb->record_ = nullptr;
  }
  impl_->colliders.clear();
  impl_->bodies.clear();
}

PhysicsWorld* PhysicsWorld::Of(const World& world) { return world.GetSystem<PhysicsWorld>(); }

Vec3 PhysicsWorld::gravity() const { return gravity_; }

void PhysicsWorld::SetGravity(const Vec3& g) {
  if (!IsFinite(g)) {
    LogWarning("gravity is not finite; unchanged");
    return;
  }
  gravity_ = g;
  if (!impl_) return;
  impl_->dynamics.setGravity(physics_detail::ToBt(g));
  for (auto& b : impl_->bodies) {
    // Bullet's world-wide setter skips sleeping bodies and knows nothing of useGravity, so each
    // body is given its own value.
    b->body->setGravity(b->rb->useGravity() ? physics_detail::ToBt(g) : btVector3(0, 0, 0));
    if (!b->kinematic) b->body->activate(true);
  }
}

void PhysicsWorld::AddCollider(Collider* c) {
  if (!c || c->record_) return;
  // A set parked_ means impl_ exists, since parked records live in it. If Unpark fails, the
  // collider is added afresh.
  if (c->parked_ && impl_->Unpark(c)) return;
  Made().AddCollider(c, 0);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  if (!c || !impl_) return;
  impl_->DropParked(c);
  impl_->RemoveCollider(c);
}

void PhysicsWorld::ParkCollider(Collider* c) {
  if (c && impl_) impl_->Park(c);
}

void PhysicsWorld::RefreshCollider(Collider* c) {
  if (!c) return;
  // Read before the removal ends the record. Passing it on lets the rebuilt collider keep its
  // serial; 0 stands for none, as in AddCollider.
  uint64_t serial = c->record_ ? c->record_->serial : 0;
  if (impl_) impl_->RemoveCollider(c);
  if (c->isActiveAndEnabled()) Made().AddCollider(c, serial);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
  if (!rb || rb->record_) return;
  // Velocities set before the body existed (read before the record answers instead).
  const Vec3 v = rb->velocity(), w = rb->angularVelocity();
  physics_detail::BodyRecord* b = Made().AddBody(rb);
  if (!b->kinematic) {
    b->body->setLinearVelocity(physics_detail::ToBt(v));
    b->body->setAngularVelocity(physics_detail::ToBt(w));
  }
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
  if (rb && impl_) impl_->RemoveBody(rb);
}

void PhysicsWorld::RefreshBody(Rigidbody* rb) {
  physics_detail::BodyRecord* b = rb ? rb->record_ : nullptr;
  if (!b) return;
  // The body is out of the Bullet world while its settings change. The record stays the same, so
  // the component's pointer remains valid.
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

void PhysicsWorld::Reserve(int bodies, int colliders) {
  // Negative counts become 0 before the cast, as -1 would turn into a huge size_t.
  Made().ReserveRecords(size_t(std::max(0, bodies)), size_t(std::max(0, colliders)));
}

PhysicsStats PhysicsWorld::stats() const {
  PhysicsStats s;
  if (!impl_) return s;
  s.bodies = static_cast<int>(impl_->bodies.size());
  for (auto& c : impl_->colliders) s.staticColliders += c->body ? 0 : 1;
  // The conditional picks one of the two counters itself, so the increment lands in the struct.
  for (auto& p : impl_->previous) (p.trigger ? s.triggerPairs : s.contactPairs)++;
  s.eventsLastStep = impl_->lastEvents;
  return s;
}

}  // namespace engine
