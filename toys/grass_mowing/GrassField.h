// GrassField: builds the grass field when it is created. Under its own object it makes
// patchesX x patchesZ patches (each with a GrassChildHandler) of bladesX x bladesZ tufts,
// `spacing` apart with a little jitter, random turns and heights, from a few shared tuft
// meshes and one shared material, so the whole field draws as a handful of instanced draws
// and sways in the vertex shader. Every tuft carries a trigger collider tagged "Finish".
// The patches are handed to `mower` (harvest::grasses). The object's position is the
// field's centre on the ground.
//
// Scene fields: mower, material, patchesX, patchesZ, bladesX, bladesZ, spacing, height,
// colliderSize, seed.
#pragma once
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

class harvest;

class GrassField : public engine::Component {
  ENGINE_COMPONENT(GrassField)

 public:
  static constexpr int kVariants = 3;

  engine::Ref<harvest> mower;
  engine::MaterialAsset material;
  int patchesX = 6, patchesZ = 9;
  int bladesX = 9, bladesZ = 10;
  float spacing = 0.22f;
  float height = 0.5f;
  engine::Vec3 colliderSize{0.16f, 0.5f, 0.16f};
  int seed = 1;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // A tuft of thin tapered blades, darker at the root; `variant` changes the tint and lean.
  static engine::MeshPtr TuftMesh(int variant, float height);
};
