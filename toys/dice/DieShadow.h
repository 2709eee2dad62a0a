// DieShadow: keeps a die's soft shadow (a flat sprite, the object this sits on) on the
// felt under the die, nudged away from the light and turned with the die about the
// vertical; it fades and grows a little as the die flies up, so a throw reads as height.
//
// Scene fields: die (the object followed), offset (x and z from the die's centre),
// floorY (world height of the shadow).
#pragma once
#include "engine/core/Object.h"

class DieShadow final : public engine::Component {
  ENGINE_COMPONENT(DieShadow)

 public:
  engine::Ref<engine::GameObject> die;
  engine::Vec3 offset{0.12f, 0.0f, -0.1f};
  float floorY = 0.004f;

  void Visit(engine::FieldVisitor& v) override;
  void LateUpdate() override;
};
