// SlimeBlob: the slime's body, a soft rounded puddle built on creation: a sphere
// squashed to `radius` across and `height` up (its top rounded fuller than an ellipsoid,
// its underside flat against the table at y = -`base`), about `rings` × `segments`
// quads. Texture coordinates are planar from above (the look's texture lies flat over
// the top, the side the camera sees). The mesh goes to the MeshFilter and, as the rest
// shape that presses hit, to the MeshCollider on the object.
//
// Scene fields: radius, height, base, rings, segments.
#pragma once
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

namespace Slime {

class SlimeBlob final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "Slime::SlimeBlob";
  std::string_view TypeName() const override { return kTypeName; }

  float radius = 10.0f;
  float height = 5.0f;
  float base = 0.8f;
  int rings = 80;
  int segments = 160;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // The blob's mesh; sizes out of range are clamped to something drawable.
  static engine::MeshPtr Build(float radius, float height, float base, int rings, int segments);
};

}  // namespace Slime
