// Ray casts against every collider, from a ray or from a screen point through the main
// camera.
#include "engine/physics/PhysicsImpl.h"

namespace engine {

using physics_detail::Impl;

// Finds the closest collider along the ray. The direction may have any length above 1e-12, as it
// is normalized first and maxDistance is in world units. hit is cleared before any check, so a
// false return leaves it empty.
bool PhysicsWorld::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask) {
  hit = RaycastHit{};
  if (!IsFinite(ray.origin) || !IsFinite(ray.direction) || std::isnan(maxDistance) || maxDistance <= 0.0f) return false;
  const float len = glm::length(ray.direction);
  if (!(len > 1e-12f) || !impl_) return false;
  // The first cast of a frame brings moved objects into Bullet; later casts in that frame reuse
  // those poses unless a fixed step syncs again.
  if (impl_->syncedFrame != world_.time().frameCount) SyncTransforms();
  const Vec3 dir = ray.direction / len;
  // Bullet needs a finite end point, so an infinite maxDistance is cut to kMaxRayLength.
  const float dist = std::min(maxDistance, physics_detail::kMaxRayLength);
  const btVector3 from = physics_detail::ToBt(ray.origin);
  const btVector3 to = physics_detail::ToBt(ray.origin + dir * dist);

  struct Closest final : btCollisionWorld::ClosestRayResultCallback {
    Closest(const btVector3& f, const btVector3& t, Impl& i, int m)
        : ClosestRayResultCallback(f, t), impl(i), mask(m) {}
    Impl& impl;
    int mask;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* rec = o && o->getUserIndex() == physics_detail::kColliderObject
                            ? static_cast<const physics_detail::ColliderRecord*>(o->getUserPointer())
                            : nullptr;
      // Parked colliders keep their broadphase proxy, so the ray still reaches them and they have
      // to be refused here.
      return !(rec && rec->parked);  // switched-off colliders are not there
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      // For a compound shape Bullet gives the child's index here, for a triangle mesh the
      // triangle's.
      const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      if (mask != -1) {
        // Colliders on objects of a layer outside the mask are looked through.
        physics_detail::ColliderRecord* rec = impl.Resolve(r.m_collisionObject, part);
        // Returning the old fraction leaves the closest hit as it was, so colliders behind this
        // one can still be found. Layer 3 passes when the mask has bit 8 (1 << 3).
        if (rec && !(mask & (1 << (rec->collider->gameObject()->layer() & 31)))) return m_closestHitFraction;
      }
      // Set only for accepted hits, so child and m_collisionObject belong to the same hit when
      // Resolve gets them.
      child = part;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
  } cb(from, to, *impl_, layerMask);
  impl_->dynamics.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  physics_detail::ColliderRecord* rec = impl_->Resolve(cb.m_collisionObject, cb.child);
  if (!rec) return false;
  hit.collider = rec->collider;
  hit.gameObject = rec->collider->gameObject();
  hit.rigidbody = rec->body ? rec->body->rb : nullptr;
  hit.point = physics_detail::ToGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(physics_detail::ToGlm(cb.m_hitNormalWorld));
  // The fraction runs along the ray from 0 to 1: 0.25 of a 20 unit ray is a distance of 5.
  hit.distance = cb.m_closestHitFraction * dist;
  return true;
}

namespace physics {

bool Raycast(World& world, const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask) {
  PhysicsWorld* p = PhysicsWorld::Of(world);
  if (!p) {
    hit = RaycastHit{};
    return false;
  }
  return p->Raycast(ray, maxDistance, hit, layerMask);
}

bool RaycastFromScreen(World& world, Vec2 screenPoint, RaycastHit& hit, float maxDistance, int layerMask) {
  Ray ray;
  if (!world.ScreenPointToRay(screenPoint, ray)) {
    hit = RaycastHit{};
    return false;
  }
  return Raycast(world, ray, maxDistance, hit, layerMask);
}

}  // namespace physics
}  // namespace engine
