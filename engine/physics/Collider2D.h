// 2D colliders for point-overlap tests in the world's x-y plane: box, circle and
// polygon. They take part in no simulation; Physics2D::OverlapPoint asks which enabled
// collider of an active object contains a world point. Points on an edge count as
// inside. Shapes follow their object's transform (position, rotation about z, scale).
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class World;

class Collider2D : public Component {
 public:
  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o) { offset_ = o; }
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool t) { isTrigger_ = t; }

  // True when the world point lies inside the shape or on its edge.
  bool OverlapPoint(Vec2 worldPoint) const;

 protected:
  // The test in the collider's local 2D space (object space, offset not yet removed).
  virtual bool ContainsLocal(Vec2 local) const = 0;
  Vec2 offset_{0.0f};
  bool isTrigger_ = false;
  bool registered_ = false;
};

class BoxCollider2D final : public Collider2D {
  ENGINE_COMPONENT(BoxCollider2D)
 public:
  void Visit(FieldVisitor& v) override;
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }

 private:
  bool ContainsLocal(Vec2 local) const override;
  Vec2 size_{1.0f};
};

class CircleCollider2D final : public Collider2D {
  ENGINE_COMPONENT(CircleCollider2D)
 public:
  void Visit(FieldVisitor& v) override;
  float radius() const { return radius_; }  // scaled by the larger of the x and y scales
  void SetRadius(float r) { radius_ = r; }

 private:
  bool ContainsLocal(Vec2 local) const override;
  float radius_ = 0.5f;
};

// A simple polygon given by its corners in order (either winding); fewer than three
// points contain nothing.
class PolygonCollider2D final : public Collider2D {
  ENGINE_COMPONENT(PolygonCollider2D)
 public:
  void Visit(FieldVisitor& v) override;
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(std::vector<Vec2> pts) { points_ = std::move(pts); }

 private:
  bool ContainsLocal(Vec2 local) const override;
  std::vector<Vec2> points_;
};

namespace Physics2D {
// The first registered collider (in order of enabling) that contains the point, or null.
Collider2D* OverlapPoint(World& world, Vec2 worldPoint);
// Every collider containing the point, in order of enabling; returns the count.
int OverlapPointAll(World& world, Vec2 worldPoint, std::vector<Collider2D*>& out);
}  // namespace Physics2D

}  // namespace engine
