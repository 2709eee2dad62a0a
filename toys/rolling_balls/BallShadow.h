// BallShadow: keeps a ball's soft shadow (a flat sprite, the object this sits on) on the
// board under the ball, nudged away from the light, whatever the ball does: it does not
// turn with the ball, and it stays on the floor when the ball is lifted by the finger.
//
// Scene fields: ball (the object followed), offset (x and z from the ball's centre),
// floorY (world height of the shadow).
#pragma once
#include "engine/core/Object.h"

class BallShadow final : public engine::Component {
  ENGINE_COMPONENT(BallShadow)

 public:
  engine::Ref<engine::GameObject> ball;
  engine::Vec3 offset{0.12f, 0.0f, -0.12f};
  float floorY = 0.01f;

  void Visit(engine::FieldVisitor& v) override;
  void LateUpdate() override;
};
