// 2D colliders and the point-overlap query.
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(BoxCollider2D);
ENGINE_REGISTER_COMPONENT(CircleCollider2D);
ENGINE_REGISTER_COMPONENT(PolygonCollider2D);

namespace {
// Points this close to an edge (in local units) count as on it: a point placed exactly
// on an edge in world space survives the round trip through the inverse transform.
constexpr float kEdgeTolerance = 1e-4f;

// The object's transform restricted to the x-y plane: world = A * local + t.
struct Affine2D {
  float a, b, c, d;  // columns (a, b) and (c, d)
  Vec2 t;
};

Affine2D PlaneTransform(const Transform& tr) {
  const Mat4& m = tr.localToWorld();
  return {m[0][0], m[0][1], m[1][0], m[1][1], Vec2(m[3][0], m[3][1])};
}

bool ToLocal(const Affine2D& m, Vec2 world, Vec2& local) {
  const float det = m.a * m.d - m.c * m.b;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  const Vec2 p = world - m.t;
  local = Vec2((m.d * p.x - m.c * p.y) / det, (-m.b * p.x + m.a * p.y) / det);
  return std::isfinite(local.x) && std::isfinite(local.y);
}

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}
}  // namespace

void Collider2D::Visit(FieldVisitor& v) {
  v.Field("offset", offset_);
  v.Field("isTrigger", isTrigger_);
}

void Collider2D::OnEnable() {
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->AddCollider2D(this);
}

void Collider2D::OnDisable() {
  if (PhysicsWorld* p = PhysicsWorld::Of(world())) p->RemoveCollider2D(this);
}

bool Collider2D::OverlapPoint(Vec2 worldPoint) const {
  if (!std::isfinite(worldPoint.x) || !std::isfinite(worldPoint.y)) return false;
  Vec2 local;
  if (!ToLocal(PlaneTransform(transform()), worldPoint, local)) return false;
  return ContainsLocal(local);
}

void BoxCollider2D::Visit(FieldVisitor& v) {
  Collider2D::Visit(v);
  v.Field("size", size_);
}

bool BoxCollider2D::ContainsLocal(Vec2 local) const {
  const Vec2 half = glm::abs(size_) * 0.5f;
  const Vec2 d = glm::abs(local - offset_);
  return d.x <= half.x + kEdgeTolerance && d.y <= half.y + kEdgeTolerance;
}

void CircleCollider2D::Visit(FieldVisitor& v) {
  Collider2D::Visit(v);
  v.Field("radius", radius_);
}

bool CircleCollider2D::ContainsLocal(Vec2 local) const {
  // The circle stays round under non-uniform scale: test in the plane with the larger
  // axis scale, as the shape is drawn.
  const Affine2D m = PlaneTransform(transform());
  const float sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  const float s = std::max(sx, sy);
  const Vec2 worldPoint = Vec2(m.a * local.x + m.c * local.y, m.b * local.x + m.d * local.y) + m.t;
  const Vec2 centre = Vec2(m.a * offset_.x + m.c * offset_.y, m.b * offset_.x + m.d * offset_.y) + m.t;
  const float r = std::fabs(radius_) * s;
  return glm::length(worldPoint - centre) <= r + kEdgeTolerance * std::max(s, 1.0f);
}

void PolygonCollider2D::Visit(FieldVisitor& v) {
  Collider2D::Visit(v);
  v.Field("points", points_);
}

bool PolygonCollider2D::ContainsLocal(Vec2 local) const {
  const size_t n = points_.size();
  if (n < 3) return false;
  const Vec2 p = local - offset_;
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2 a = points_[i], b = points_[j];
    if (DistanceToSegment(p, a, b) <= kEdgeTolerance) return true;
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

namespace Physics2D {

Collider2D* OverlapPoint(World& world, Vec2 worldPoint) {
  PhysicsWorld* p = PhysicsWorld::Of(world);
  if (!p) return nullptr;
  for (Collider2D* c : p->colliders2D())
    if (c->isActiveAndEnabled() && c->OverlapPoint(worldPoint)) return c;
  return nullptr;
}

int OverlapPointAll(World& world, Vec2 worldPoint, std::vector<Collider2D*>& out) {
  out.clear();
  PhysicsWorld* p = PhysicsWorld::Of(world);
  if (!p) return 0;
  for (Collider2D* c : p->colliders2D())
    if (c->isActiveAndEnabled() && c->OverlapPoint(worldPoint)) out.push_back(c);
  return static_cast<int>(out.size());
}

}  // namespace Physics2D
}  // namespace engine
