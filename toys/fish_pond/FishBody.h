// FishBody: the geometry a fish is drawn on: a flat strip, one unit long along local y
// (head at +0.5), `width` wide, cut into `segments` rows so that the shader's swimming
// sway (the material's _Bend* properties) can curve it. Every FishBody with the same
// width and segments shares one mesh, so a shoal of one colour is a single draw.
//
// A shadow on the pond bed is a child FishBody with `worldOffset` set: after every move
// it keeps that world offset from its parent (the light does not turn with the fish).
//
// Scene fields: width, segments, worldOffset.
#pragma once
#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

class FishBody : public engine::Component {
  ENGINE_COMPONENT(FishBody)

 public:
  float width = 0.5f;
  int segments = 12;
  engine::Vec3 worldOffset{0.0f};

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;

  static engine::MeshPtr Strip(float width, int segments);
};
