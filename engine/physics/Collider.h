// 3D colliders: box, sphere, capsule and mesh, each a component of its own scene object.
//
// A collider belongs to the nearest enabled Rigidbody on its object or an ancestor; the
// body's solid colliders form one compound shape, and contacts name the child collider
// that touched. A collider with no body is static. Triggers report overlaps instead of
// colliding. The shape follows its object's world transform and scale (absolute values);
// changing a shape field through its setter rebuilds it.
//
// Lifecycle: enabled on an active object -> registered with the physics world;
// disabled, deactivated or destroyed -> removed (its contacts end without an exit call).
// A static collider (no body) that is only disabled or deactivated keeps its place in the
// broadphase, switched off, so enabling it again is cheap (a field of blades that is cut
// and regrown); destroying it, or changing its shape while it is off, lets it go.
// Bad shapes (zero, negative or non-finite sizes, meshes without triangles) are logged
// and the collider takes no part in physics until it is fixed.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Collision.h"

namespace engine {

namespace physics_detail {
struct ColliderRecord;
}

class Collider : public Component {
 public:
  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  Vec3 center() const { return center_; }  // in the object's local space
  void SetCenter(const Vec3& c);
  // Physic material: friction 0..1 and bounciness 0..1 (pairs use the average).
  float friction() const { return friction_; }
  float bounciness() const { return bounciness_; }
  void SetFriction(float f);
  void SetBounciness(float b);

  // The body this collider moves with (null for a static collider or one not in physics).
  Rigidbody* attachedRigidbody() const;
  // False when the collider is disabled or its shape could not be built.
  bool isInPhysics() const;

  // Internal: the physics world builds the Bullet shape from these.
  enum class Kind { Box, Sphere, Capsule, Mesh };
  virtual Kind kind() const = 0;
  physics_detail::ColliderRecord* record_ = nullptr;
  physics_detail::ColliderRecord* parked_ = nullptr;  // kept switched off while disabled

 protected:
  void Refresh();  // rebuilds after a field change

  bool isTrigger_ = false;
  Vec3 center_{0.0f};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;
};

class BoxCollider final : public Collider {
  ENGINE_COMPONENT(BoxCollider)
 public:
  void Visit(FieldVisitor& v) override;
  Kind kind() const override { return Kind::Box; }
  Vec3 size() const { return size_; }  // full edge lengths in local units
  void SetSize(const Vec3& s);

 private:
  Vec3 size_{1.0f};
};

class SphereCollider final : public Collider {
  ENGINE_COMPONENT(SphereCollider)
 public:
  void Visit(FieldVisitor& v) override;
  Kind kind() const override { return Kind::Sphere; }
  float radius() const { return radius_; }  // scaled by the largest axis of the object's scale
  void SetRadius(float r);

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  ENGINE_COMPONENT(CapsuleCollider)
 public:
  void Visit(FieldVisitor& v) override;
  Kind kind() const override { return Kind::Capsule; }
  float radius() const { return radius_; }
  float height() const { return height_; }      // end to end, caps included
  int direction() const { return direction_; }  // 0 = x, 1 = y, 2 = z
  void SetRadius(float r);
  void SetHeight(float h);
  void SetDirection(int axis);

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// A mesh given as vertices and triangle indices (three per triangle), in the object's
// local space. Convex meshes use their hull; others are static triangle meshes (on a
// rigid body a non-convex mesh falls back to its hull, with a log line). The "mesh"
// field names a mesh asset whose data the drawing module supplies through
// SetMeshSource; code may pass the data directly with SetMesh.
class MeshCollider final : public Collider {
  ENGINE_COMPONENT(MeshCollider)
 public:
  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  Kind kind() const override { return Kind::Mesh; }

  bool convex() const { return convex_; }
  void SetConvex(bool convex);
  void SetMesh(std::span<const Vec3> vertices, std::span<const uint32_t> indices);
  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }

  // Fills vertices and indices of a mesh asset id; false when the mesh is unknown.
  using MeshSource = bool (*)(uint32_t meshId, std::vector<Vec3>& vertices, std::vector<uint32_t>& indices);
  static void SetMeshSource(MeshSource source);

 private:
  bool convex_ = false;
  MeshAsset mesh_;
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
  bool meshLoaded_ = false;
};

}  // namespace engine
