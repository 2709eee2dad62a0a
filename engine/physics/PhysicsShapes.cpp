// Collider records: building a collider's Bullet shape (scaled, validated) and placing it
// in the world as a static object, a child of its body or a body trigger.
#include "engine/physics/PhysicsImpl.h"

#include "engine/core/Log.h"

#include <typeinfo>

namespace engine {
namespace physics_detail {

namespace {
// Makes the slot hold a fresh S: in the old shape's storage when that is an S already (a
// resized sphere or a reused record), else newly allocated.
template <class S, class... Args>
S* EmplaceShape(std::unique_ptr<btCollisionShape>& slot, Args... args) {
  btCollisionShape* old = slot.get();
  // The types must match exactly, not just be related: btCapsuleShapeX derives from
  // btCapsuleShape, so a dynamic_cast would take an X capsule for an upright one.
  if (old && typeid(*old) == typeid(S)) {
    S* shape = static_cast<S*>(old);
    shape->~S();
    return new (shape) S(args...);
  }
  slot = std::make_unique<S>(args...);
  return static_cast<S*>(slot.get());
}
}  // namespace

// Builds rec.shape from the collider's settings and the object's absolute scale. Returns false,
// after a log line, when the dimensions or the mesh cannot be used; rec.shape may then be null or
// still hold an earlier shape, so the record must not be placed in the world.
bool Impl::BuildShape(ColliderRecord& rec) {
  Collider& c = *rec.collider;
  const Transform& t = *rec.transform;
  // Kept so that Sync and Unpark can tell a change of scale, which needs a new shape, from a plain
  // move.
  rec.scale = AbsScale(t);
  const Vec3 s = rec.scale;
  const auto path = [&c] { return c.gameObject()->Path(); };  // for log lines only
  // Mesh storage belongs to the shape made from it; box, sphere and capsule shapes of the
  // same type are rebuilt in place.
  if (rec.meshArray || c.kind() == Collider::Kind::Mesh) {
    // The shape goes first because a triangle mesh shape points into meshArray.
    rec.shape.reset();
    rec.meshArray.reset();
  }
  switch (c.kind()) {
    case Collider::Kind::Box: {
      // Bullet takes half extents: size (2, 1, 1) at scale (1, 3, 1) gives (1, 1.5, 0.5). The
      // scale is absolute, so a mirrored object still gets a positive box.
      Vec3 half = static_cast<BoxCollider&>(c).size() * s * 0.5f;
      if (!IsFinite(half) || half.x <= 0.0f || half.y <= 0.0f || half.z <= 0.0f) {
        LogWarning("BoxCollider '", path(), "': size x scale (", half.x * 2, ", ", half.y * 2, ", ", half.z * 2,
                   ") is not positive; left out of physics");
        return false;
      }
      btBoxShape* box = EmplaceShape<btBoxShape>(rec.shape, ToBt(half));
      // Bullet keeps the margin inside the box, so it must stay well below the thinnest half
      // extent: a half extent of 0.1 gets 0.02, while 0.5 would get 0.1 and is capped at 0.04.
      box->setMargin(std::min(btScalar(0.04), btScalar(0.2) * std::min({half.x, half.y, half.z})));
      break;
    }
    case Collider::Kind::Sphere: {
      // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
      // becomes 1.5.
      float r = static_cast<SphereCollider&>(c).radius() * std::max({s.x, s.y, s.z});
      if (!Finite(r) || r <= 0.0f) {
        LogWarning("SphereCollider '", path(), "': radius ", r, " is not positive; left out of physics");
        return false;
      }
      EmplaceShape<btSphereShape>(rec.shape, btScalar(r));
      break;
    }
    case Collider::Kind::Capsule: {
      auto& cap = static_cast<CapsuleCollider&>(c);
      int axis = std::clamp(cap.direction(), 0, 2);
      float along = s[axis];
      // The other two axes share one radius, so the larger scale wins. With axis 1, radius 0.5,
      // height 2 and scale (2, 3, 1), r is 1 and h is 6.
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = cap.radius() * across;
      float h = cap.height() * along;
      if (!Finite(r) || !Finite(h) || r <= 0.0f || h < 0.0f) {
        LogWarning("CapsuleCollider '", path(), "': radius ", r, " / height ", h, " is not valid; left out of physics");
        return false;
      }
      // Bullet's capsule height leaves out the round caps: h 6 with r 1 leaves a cylinder of 4. A
      // height below the diameter gives 0, which is a sphere.
      float cylinder = std::max(0.0f, h - 2.0f * r);
      if (axis == 0)
        EmplaceShape<btCapsuleShapeX>(rec.shape, btScalar(r), btScalar(cylinder));
      else if (axis == 1)
        EmplaceShape<btCapsuleShape>(rec.shape, btScalar(r), btScalar(cylinder));
      else
        EmplaceShape<btCapsuleShapeZ>(rec.shape, btScalar(r), btScalar(cylinder));
      break;
    }
    case Collider::Kind::Mesh: {
      auto& mesh = static_cast<MeshCollider&>(c);
      const auto& verts = mesh.vertices();
      const auto& idx = mesh.indices();
      // rec.body is not set until PlaceInWorld, so the body is looked up here.
      bool onBody = BodyFor(&c) != nullptr;
      bool hull = mesh.convex() || onBody;
      if (!mesh.convex() && onBody)
        LogWarning("MeshCollider '", path(), "': a triangle mesh cannot move with a body; using its convex hull");
      rec.meshVertices.clear();
      rec.meshIndices.clear();
      for (const Vec3& v : verts) {
        Vec3 p = v * s;
        // A hull can do without a bad vertex; a triangle mesh cannot, and is turned down below
        // when the count no longer matches.
        if (!IsFinite(p)) continue;
        rec.meshVertices.insert(rec.meshVertices.end(), {p.x, p.y, p.z});
      }
      if (hull) {
        // Counted in floats: four points are the fewest that can enclose a volume.
        if (rec.meshVertices.size() < 3 * 4) {
          LogWarning("MeshCollider '", path(), "': ", rec.meshVertices.size() / 3,
                     " usable vertices cannot make a convex hull; left out of physics");
          return false;
        }
        auto shape =
            std::make_unique<btConvexHullShape>(rec.meshVertices.data(), static_cast<int>(rec.meshVertices.size() / 3),
                                                static_cast<int>(3 * sizeof(float)));
        shape->optimizeConvexHull();
        shape->setMargin(btScalar(0.01));
        rec.shape = std::move(shape);
        // The hull shape has its own copy of the points, so these are no longer needed.
        rec.meshVertices.clear();
        break;
      }
      // A dropped vertex would shift all later ones, and the indices would then name the wrong
      // points.
      if (rec.meshVertices.size() != verts.size() * 3) {
        LogWarning("MeshCollider '", path(), "': vertices are not finite; left out of physics");
        return false;
      }
      const uint32_t n = static_cast<uint32_t>(verts.size());
      size_t skipped = 0;
      // Stops before an incomplete triangle: 8 indices give two triangles and 2 trailing indices.
      // Triangles with an index past the last vertex are skipped, so Bullet does not read outside
      // the array.
      for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        if (idx[i] >= n || idx[i + 1] >= n || idx[i + 2] >= n) {
          ++skipped;
          continue;
        }
        rec.meshIndices.insert(rec.meshIndices.end(),
                               {static_cast<int>(idx[i]), static_cast<int>(idx[i + 1]), static_cast<int>(idx[i + 2])});
      }
      if (skipped > 0 || idx.size() % 3 != 0)
        LogWarning("MeshCollider '", path(), "': ", skipped, " triangles with indices out of range and ",
                   idx.size() % 3, " trailing indices skipped");
      if (rec.meshIndices.empty()) {
        LogWarning("MeshCollider '", path(), "': the mesh has no triangles; left out of physics");
        return false;
      }
      // Bullet stores these pointers without copying, so meshVertices and meshIndices must not
      // change while the shape exists. That is why the old shape is reset before they are
      // refilled.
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

// Walks from the collider's own object up through its parents, so the nearest enabled body that
// has a record wins. Null means the collider is static.
BodyRecord* Impl::BodyFor(const Collider* c) const {
  for (const GameObject* g = c->gameObject(); g; g = g->parent()) {
    for (auto& comp : g->components()) {
      auto* rb = dynamic_cast<Rigidbody*>(comp.get());
      if (rb && rb->record_ && rb->enabled()) return rb->record_;
    }
  }
  return nullptr;
}

// Takes one of three paths. A solid collider with a body becomes part of the body's shape and gets
// no object of its own; a trigger with a body gets a kinematic object; a collider without a body
// gets a static one. The shape must have been built already.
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
  std::unique_ptr<btCollisionObject> obj = std::move(rec.spareObject);
  if (obj) {
    // Constructing the object afresh in the same storage keeps flags, activation state and
    // broadphase handle of its last use from carrying over.
    obj->~btCollisionObject();
    new (obj.get()) btCollisionObject();
  } else {
    obj = std::make_unique<btCollisionObject>();
  }
  obj->setCollisionShape(rec.shape.get());
  obj->setWorldTransform(ColliderPose(*rec.transform, c.center()));
  obj->setInterpolationWorldTransform(obj->getWorldTransform());
  obj->setFriction(c.friction());
  obj->setRestitution(c.bounciness());
  obj->setUserPointer(&rec);
  obj->setUserIndex(kColliderObject);
  int flags = c.isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (rec.body) {
    // MoveBodyTriggers multiplies this by the body's new pose. Without rotation, a body at x 5 and
    // a trigger at 7 give an offset of 2; when the body reaches 6, the trigger goes to 8.
    rec.localToBody = ObjectPose(*rec.body->transform).inverse() * obj->getWorldTransform();
    obj->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    // By default Bullet skips a pair when neither side is active, so the trigger is kept from
    // falling asleep.
    obj->setActivationState(DISABLE_DEACTIVATION);
    rec.body->colliders.push_back(&rec);
    dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  } else {
    obj->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    obj->setActivationState(ISLAND_SLEEPING);
    // Leaving the static group out of the mask means two static colliders never form a broadphase
    // pair, whether or not one is a trigger.
    dynamics.addCollisionObject(obj.get(), btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  rec.object = std::move(obj);
}

void Impl::TakeOutOfWorld(ColliderRecord& rec) {
  dirty = true;
  if (rec.object) {
    dynamics.removeCollisionObject(rec.object.get());
    // Kept so that PlaceInWorld can reuse its storage.
    rec.spareObject = std::move(rec.object);
  }
  if (BodyRecord* b = rec.body) {
    b->colliders.erase(std::remove(b->colliders.begin(), b->colliders.end(), &rec), b->colliders.end());
    rec.body = nullptr;
    // A trigger was never part of the body's shape, so only a solid collider calls for a rebuild.
    if (rec.solidChild) {
      rec.solidChild = false;
      rec.childIndex = -1;
      RebuildBodyShape(*b);
    }
  }
}

namespace {
// Takes a record out of a list, keeping `index` right for the one moved into its place.
std::unique_ptr<ColliderRecord> TakeFrom(std::vector<std::unique_ptr<ColliderRecord>>& list, ColliderRecord* rec) {
  const size_t i = rec->index;
  std::unique_ptr<ColliderRecord> own = std::move(list[i]);
  // When the record is the last entry, list.back() is the pointer just emptied, and setting its
  // index would go through null. Otherwise the last entry fills the gap, so the list does not keep
  // its order.
  if (i + 1 != list.size()) {
    list[i] = std::move(list.back());
    list[i]->index = i;
  }
  list.pop_back();
  return own;
}
}  // namespace

// Sets up a record, from the spares if there is one, and places it in the world. Returns null,
// with the record back among the spares and c->record_ untouched, when no shape can be built.
ColliderRecord* Impl::AddCollider(Collider* c, uint64_t serial) {
  std::unique_ptr<ColliderRecord> rec;
  if (!spareColliders.empty()) {
    rec = std::move(spareColliders.back());
    spareColliders.pop_back();
  } else {
    rec = std::make_unique<ColliderRecord>();
  }
  rec->impl = this;
  rec->collider = c;
  rec->transform = &c->transform();
  // A spare record still holds values from its last collider, so they are reset before the shape
  // is built.
  rec->body = nullptr;
  rec->solidChild = false;
  rec->childIndex = -1;
  rec->localToBody = btTransform::getIdentity();
  rec->parked = false;
  if (!BuildShape(*rec)) {
    rec->collider = nullptr;
    rec->transform = nullptr;
    spareColliders.push_back(std::move(rec));
    return nullptr;
  }
  // nextSerial starts at 1, which leaves 0 free to mean that the caller has no serial to keep.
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
  // Must come before Release, which clears rec->body: that pointer is needed to take the record
  // off its body's list.
  TakeOutOfWorld(*rec);
  c->record_ = nullptr;
  Release(TakeFrom(colliders, rec));
}

// The shape and spare object stay with the record for reuse. The caller must have taken it out of
// the world and out of its list.
void Impl::Release(std::unique_ptr<ColliderRecord> rec) {
  rec->collider = nullptr;
  rec->transform = nullptr;
  rec->body = nullptr;
  if (rec->shape) rec->shape->setUserPointer(nullptr);
  spareColliders.push_back(std::move(rec));
}

void Impl::Park(Collider* c) {
  ColliderRecord* rec = c->record_;
  if (!rec) return;
  if (!rec->object || rec->body) {  // body parts and body triggers go for good
    RemoveCollider(c);
    return;
  }
  dirty = true;
  // Its contacts go (the broadphase pairs stay for when it comes back).
  rec->parked = true;
  broadphase.getOverlappingPairCache()->cleanProxyFromPairs(rec->object->getBroadphaseHandle(), &dispatcher);
  // TakeFrom reads index as the place in colliders, so it gets its place in parked only
  // afterwards.
  std::unique_ptr<ColliderRecord> own = TakeFrom(colliders, rec);
  rec->index = parked.size();
  // Room for every collider in at once: a field being cut grows the list once, not step by step.
  if (parked.size() == parked.capacity()) parked.reserve(parked.size() + colliders.size() + 1);
  parked.push_back(std::move(own));
  c->record_ = nullptr;
  c->parked_ = rec;
}

bool Impl::Unpark(Collider* c) {
  ColliderRecord* rec = c->parked_;
  if (!rec) return false;
  // A body above it now, or a new scale, needs a new shape. (The few bodies are looked up
  // the object's ancestry, cheaper than asking every component on the way.)
  bool bodyAbove = false;
  for (const GameObject* g = c->gameObject(); g && !bodyAbove; g = g->parent())
    for (auto& b : bodies)
      if (b->rb->gameObject() == g && b->rb->enabled()) bodyAbove = true;
  // Sync does not visit parked records, so changes made while the collider was off are noticed
  // only here.
  if (bodyAbove || AbsScale(*rec->transform) != rec->scale) {
    DropParked(c);
    return false;
  }
  c->parked_ = nullptr;
  std::unique_ptr<ColliderRecord> own = TakeFrom(parked, rec);
  btCollisionObject* obj = rec->object.get();
  rec->parked = false;
  // Friction and bounciness may have been changed while it was off.
  obj->setFriction(c->friction());
  obj->setRestitution(c->bounciness());
  if (rec->version != rec->transform->version()) {  // moved while off
    obj->setWorldTransform(ColliderPose(*rec->transform, c->center()));
    obj->setInterpolationWorldTransform(obj->getWorldTransform());
    // Bullet is set not to refresh all bounds by itself, so a moved static object needs this call
    // to be found at its new place.
    dynamics.updateSingleAabb(obj);
    rec->version = rec->transform->version();
  }
  rec->serial = nextSerial++;
  rec->index = colliders.size();
  colliders.push_back(std::move(own));
  c->record_ = rec;
  dirty = true;
  return true;
}

void Impl::DropParked(Collider* c) {
  ColliderRecord* rec = c->parked_;
  if (!rec) return;
  c->parked_ = nullptr;
  std::unique_ptr<ColliderRecord> own = TakeFrom(parked, rec);
  if (own->object) {
    // A parked collider's object is still in the Bullet world, so it has to be removed before the
    // record can be reused. No body list is involved, since Park keeps only colliders without a
    // body.
    dynamics.removeCollisionObject(own->object.get());
    own->spareObject = std::move(own->object);
  }
  own->parked = false;
  Release(std::move(own));
  dirty = true;
}

}  // namespace physics_detail
}  // namespace engine
