// PanShape: the frying pan the kernels drop into, built when the scene starts: a round
// pan (flat base of `radius`, a flared wall `height` high, a rolled rim) turned about
// the object's y axis, its base's top at y = 0. The drawn mesh goes to the MeshFilter on
// the object; the same surface, as a static triangle mesh, to its MeshCollider; and a
// solid disc under the base (a convex collider on a child, "PanBase") stops fast kernels
// from slipping through the thin base.
//
// List it before the MeshCollider on the object, so the collider starts with its shape.
//
// Scene fields: radius, height, flare (extra radius at the rim), segments.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

namespace Popcorn {

class PanShape final : public engine::Component {
  ENGINE_COMPONENT(PanShape)

 public:
  float radius = 2.35f;
  float height = 0.55f;
  float flare = 0.45f;
  int segments = 64;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // The pan's outline from the centre of the base, inside up and over the rim and back
  // under the base: (radius, height) points.
  static std::vector<engine::Vec2> Profile(float radius, float height, float flare);
  // The outline turned about y; each outline edge keeps its own normals (crisp rims).
  static engine::MeshPtr Lathe(const std::vector<engine::Vec2>& profile, int segments);
};

}  // namespace Popcorn
