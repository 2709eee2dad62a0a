/*
 * Each late update reads the followed die's position, axes and scale and rewrites this object's
 * transform and sprite alpha from them. Nothing is kept between frames.
 */
#include "toys/dice/DieShadow.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"

ENGINE_REGISTER_COMPONENT(DieShadow);

using engine::Vec3;

void DieShadow::Visit(engine::FieldVisitor& v) {
  v.Field("die", die);
  v.Field("offset", offset);
  v.Field("floorY", floorY);
}

void DieShadow::LateUpdate() {
  engine::GameObject* target = die.get();
  if (!target) return;
  const engine::Transform& t = target->transform();
  const Vec3 p = t.position();
  // The die's yaw: its most horizontal axis, projected on the floor.
  Vec3 axis = t.right();
  // An upright axis has almost no length on the floor, so its yaw would jump about; the flatter of
  // the two keeps it steady.
  if (std::abs(t.forward().y) < std::abs(axis.y)) axis = t.forward();
  const float yaw = std::atan2(axis.z, axis.x) * 57.29578f;
  const float size = target->transform().lossyScale().x;
  const float lift = std::max(0.0f, p.y - size * 0.5f);
  // With size 1 and the die's centre at 1.5, lift is 1 and grow 1.25; past a lift of 2 grow stays
  // at 1.5 while the alpha keeps falling.
  const float grow = 1.0f + 0.25f * std::min(lift, 2.0f);
  transform().SetPositionAndRotation(Vec3(p.x + offset.x * grow, floorY, p.z + offset.z * grow),
                                     engine::Euler(Vec3(90.0f, -yaw, 0.0f)));
  transform().SetLocalScale(Vec3(size * 1.15f * grow));
  if (auto* sprite = gameObject()->GetComponent<engine::SpriteRenderer>())
    sprite->color.a = 1.0f / (1.0f + 0.6f * lift);
}
