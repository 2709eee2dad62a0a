// The physics system: one Bullet dynamics world for every loaded scene (survivors keep
// their bodies across loads), gravity (0, -9.81, 0), one Bullet step per fixed step.
//
// Each fixed step: bodies pick up moved objects and kinematic targets, the world steps,
// dynamic bodies write their pose back, then contact and trigger notifications go to
// the components of both colliders' objects (and of the bodies' objects when those
// differ): exits first, then enters and stays, in the order colliders were registered.
// Handlers may destroy or deactivate either object; later notifications to a removed
// collider are skipped.
//
// Pointer events (frame step 5, after the UI): down on the collider nearest under the
// primary pointer when the UI has neither consumed the pointer nor is under it; drag
// every later frame while held (not while over the UI); up on release, always, to the
// object that got the down.
//
// Registered as system "physics" with order 100. Creating a PhysicsWorld adds it to its
// World (and picks up colliders already enabled); destroying it removes it. The Bullet
// world behind it is made when the first collider or body joins: a screen without physics
// pays nothing for it.
#pragma once
#include <memory>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Collider2D;

namespace physics_detail {
struct Impl;
}

struct PhysicsStats {
  int bodies = 0;  // rigid bodies in the world
  int staticColliders = 0;
  int contactPairs = 0;    // touching collider pairs after the last step
  int triggerPairs = 0;    // overlapping trigger pairs after the last step
  int eventsLastStep = 0;  // notifications delivered after the last step (per pair, not per receiver)
};

class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld* Of(const World& world);

  int order() const override { return 100; }
  void FixedStep(float dt) override;
  void PointerEvents() override;

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);
  // The nearest hit along the ray within maxDistance (triggers included); false if none.
  // layerMask: bits of the object layers hit (GameObject::layer()); -1 = every layer.
  bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask = -1);
  PhysicsStats stats() const;
  // Makes room for this many bodies and colliders at once (a pool of objects built when a
  // scene starts), so that switching them on, even the most ever, takes no memory.
  void Reserve(int bodies, int colliders);
  World& world() const { return world_; }

  // Used by the components.
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);  // also lets a switched-off collider go
  void ParkCollider(Collider* c);    // disabled: static colliders stay, switched off
  void RefreshCollider(Collider* c);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void RefreshBody(Rigidbody* rb);
  void AddCollider2D(Collider2D* c);
  void RemoveCollider2D(Collider2D* c);
  const std::vector<Collider2D*>& colliders2D() const { return colliders2D_; }
  // Brings moved static and kinematic colliders up to date (done before each step and
  // before the first query of a frame).
  void SyncTransforms();

 private:
  physics_detail::Impl& Made();  // the Bullet side, made on first use

  World& world_;
  std::unique_ptr<physics_detail::Impl> impl_;  // null until something joins
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  std::vector<Collider2D*> colliders2D_;
};

namespace physics {
// Nearest hit along the ray (triggers included). maxDistance may be infinite.
bool Raycast(World& world, const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask = -1);
// From the main camera through a screen point (pixels, origin bottom left).
bool RaycastFromScreen(World& world, Vec2 screenPoint, RaycastHit& hit, float maxDistance = 1e30f, int layerMask = -1);
}  // namespace physics

}  // namespace engine
