// RoundedDie: gives the MeshFilter on its object the die's mesh: a unit cube with
// rounded edges and corners, each face mapped to its cell of a 3 x 2 face atlas (cell k
// holds k + 1 pips; row 0 is the atlas's bottom). Faces: +y 1, -y 6, +x 2, -x 5, +z 3,
// -z 4, so opposite faces add up to 7. Every die shares one mesh (drawn instanced).
//
// Scene fields: none (the look comes from the renderer's material).
#pragma once
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

class RoundedDie final : public engine::Component {
  ENGINE_COMPONENT(RoundedDie)

 public:
  static constexpr float kEdgeRadius = 0.14f;  // of a unit cube
  static constexpr int kSegments = 12;         // grid steps across a face

  void Awake() override;

  // The shared mesh (built on first use).
  static engine::MeshPtr SharedMesh();
  static engine::MeshPtr Build(float edgeRadius, int segments);
  // The face whose outward normal is nearest `localUp`: its pip count (1 to 6).
  static int PipsFacing(const engine::Vec3& localUp);
};
