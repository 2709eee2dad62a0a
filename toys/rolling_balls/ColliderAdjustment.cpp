/*
 * Awake picks a scale from the screen height through ScaleFor and writes it over whatever local
 * scale the parent had; without a parent it only logs.
 */
#include "toys/rolling_balls/ColliderAdjustment.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

ENGINE_REGISTER_COMPONENT(ColliderAdjustment);

void ColliderAdjustment::Visit(engine::FieldVisitor& v) { v.Field("borderColliderParent", borderColliderParent); }

engine::Vec3 ColliderAdjustment::ScaleFor(int screenHeight) {
  float w = 1.25f;
  // Heights must match exactly: 801 gets 1.25, not 1.35.
  if (screenHeight == 800)
    w = 1.35f;
  else if (screenHeight == 2160)
    w = 1.12f;
  else if (screenHeight == 2960)
    w = 1.1f;
  return engine::Vec3(w, 1.8f, 0.95f);
}

void ColliderAdjustment::Awake() {
  engine::GameObject* parent = borderColliderParent.get();
  if (!parent) {
    engine::LogWarning("ColliderAdjustment '", gameObject()->Path(), "': field 'borderColliderParent' is missing");
    return;
  }
  parent->transform().SetLocalScale(ScaleFor(world().screen().height));
}
