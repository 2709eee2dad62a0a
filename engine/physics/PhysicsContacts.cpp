// Contacts and triggers: which pairs Bullet tests, the pairs touching after a step, and
// the enter / stay / exit notifications to the components of both objects.
#include "engine/physics/PhysicsImpl.h"

namespace engine {
namespace physics_detail {

// Filters the object pairs Bullet may test, turns the resulting contact manifolds into one sorted
// list of touching collider pairs, and compares that list with the last step's to notify
// components. CollectPairs fills current, and Deliver merges it with previous into enter, stay and
// exit events. Pairs are identified by the serials of their collider records, lower serial first,
// which both the merge and the sign of the normals rely on. Handlers may remove colliders at any
// moment, so the records are checked again between calls.
bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  if (!btCollisionDispatcher::needsCollision(a, b)) return false;
  auto side = [](const btCollisionObject* o) {
    Side s;
    // The user index tells which record type the user pointer holds, so it must be read before the
    // cast.
    if (o->getUserIndex() == kBodyObject) {
      s.body = static_cast<BodyRecord*>(o->getUserPointer());
    } else {
      s.collider = static_cast<ColliderRecord*>(o->getUserPointer());
      s.body = s.collider ? s.collider->body : nullptr;
    }
    return s;
  };
  Side sa = side(a), sb = side(b);
  if ((sa.collider && sa.collider->parked) || (sb.collider && sb.collider->parked)) return false;  // switched off
  if (sa.body && sa.body == sb.body) return false;  // a body's trigger against its own body
  bool trigger =
      (sa.collider && sa.collider->collider->isTrigger()) || (sb.collider && sb.collider->collider->isTrigger());
  // A trigger needs a body on at least one side, and a kinematic one is enough; two bodiless
  // colliders never report each other.
  if (trigger) return sa.body || sb.body;
  bool dynamicA = sa.body && !sa.body->kinematic;
  bool dynamicB = sb.body && !sb.body->kinematic;
  // Solid pairs need a body that the solver can move: a kinematic platform against a static wall
  // gives false.
  return dynamicA || dynamicB;
}

// Finds the collider behind one side of a contact. A body using its single shape directly has no
// child index to look up; otherwise the index picks the compound's child, and one out of range
// gives null, which CollectPairs skips.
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
    // One manifold of a compound body can hold contacts of several collider pairs, so the search
    // below covers just the entries this manifold added.
    const size_t firstOfManifold = current.size();
    for (int j = 0; j < n; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      ColliderRecord* c0 = Resolve(o0, pt.m_index0);
      ColliderRecord* c1 = Resolve(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool trigger = c0->collider->isTrigger() || c1->collider->isTrigger();
      // Triggers count only when touching or overlapping, while solid shapes may still be apart by
      // up to kContactOffset.
      if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
      // Ordering by serial gives a pair the same key whichever way Bullet lists its objects. With
      // serials 9 and 4, the collider with 4 becomes a and swap is true.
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
        // Uses the velocity saved before the step, as the solver has already changed the body's
        // current one. A collider without a body counts as still.
        p->velocityA = a->body ? ToGlm(a->body->preVelocity) : Vec3(0.0f);
        p->velocityB = b->body ? ToGlm(b->body->preVelocity) : Vec3(0.0f);
      }
      // Contacts past the limit are dropped whole, so their impulses are missing from the total
      // too.
      if (p->count >= Collision::kMaxContacts) continue;
      const int k = p->count++;
      // m_normalWorldOnB points from body 1 towards body 0.
      const Vec3 towards0 = ToGlm(pt.m_normalWorldOnB);
      // Stored normals point towards a, hence the flip when a is Bullet's body 1.
      p->normals[static_cast<size_t>(k)] = swap ? -towards0 : towards0;
      p->points[static_cast<size_t>(k)] = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      p->separations[static_cast<size_t>(k)] = pt.getDistance();
      p->impulses[static_cast<size_t>(k)] = pt.getAppliedImpulse();
    }
  }
  // Deliver's merge needs this order, and std::unique needs equal pairs to be neighbours.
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
// True only while the collider exists and still holds the record with that serial; a disabled
// collider has no record and fails.
bool SameRecord(const Ref<Collider>& ref, uint64_t serial) {
  Collider* c = ref.get();
  return c && c->record_ && c->record_->serial == serial;
}
}  // namespace

// Walks both lists like a merge. With previous 1-2, 1-5 and current 1-2, 3-4, it makes a stay for
// 1-2, an exit for 1-5 and an enter for 3-4. Events point into the two lists, so neither may
// change until delivery ends.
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
      // Counts delivered pairs, not handler calls.
      ++lastEvents;
      DeliverTo(p, true, e.kind);
      // Side a's handlers may have removed a collider, and DeliverTo uses both without a null
      // check at its start.
      if (!SameRecord(p.a, p.serialA) || !SameRecord(p.b, p.serialB)) continue;
      DeliverTo(p, false, e.kind);
    }
  }
  events.clear();
}

// Takes a snapshot of references, so handlers can add or remove components without upsetting the
// loop. When the collider sits on the body's own object, its components are listed once.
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
  // One Collision is built and passed to every receiver on this side.
  Collision col;
  col.thisCollider = self;
  col.collider = other;
  col.gameObject = other->gameObject();
  col.rigidbody = sideA ? p.bodyB.get() : p.bodyA.get();
  // A ball falling at (0, -3, 0) onto a static floor sees that value, and the floor sees (0, 3,
  // 0).
  col.relativeVelocity = sideA ? p.velocityA - p.velocityB : p.velocityB - p.velocityA;
  col.contactCount = kind == EventKind::Exit ? 0 : p.count;
  // Normals are stored towards a, so b gets them reversed, and with them an equal and opposite
  // impulse. An exit copies no contacts and its impulse stays zero.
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
}  // namespace engine
