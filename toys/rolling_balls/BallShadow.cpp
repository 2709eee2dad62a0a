/*
 * Takes only the ball's position, so its spin never reaches the shadow; the height comes from
 * floorY alone, not from offset.y.
 */
#include "toys/rolling_balls/BallShadow.h"

#include "engine/assets/Registry.h"
#include "engine/core/World.h"

ENGINE_REGISTER_COMPONENT(BallShadow);

void BallShadow::Visit(engine::FieldVisitor& v) {
  v.Field("ball", ball);
  v.Field("offset", offset);
  v.Field("floorY", floorY);
}

void BallShadow::LateUpdate() {
  engine::GameObject* target = ball.get();
  // With no ball to follow, the shadow stays where it was.
  if (!target) return;
  const engine::Vec3 p = target->transform().position();
  // Lying flat, facing up.
  transform().SetPositionAndRotation(engine::Vec3(p.x + offset.x, floorY, p.z + offset.z),
                                     engine::Euler(engine::Vec3(90.0f, 0.0f, 0.0f)));
}
