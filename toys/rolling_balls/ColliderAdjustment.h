// ColliderAdjustment: on creation, scales the parent of the board's border colliders to
// (w, 1.8, 0.95), w picked by the screen height in pixels (tuned per device height:
// 800 -> 1.35, 2160 -> 1.12, 2960 -> 1.1, any other -> 1.25).
//
// Scene fields: borderColliderParent.
#pragma once
#include "engine/core/Object.h"

class ColliderAdjustment final : public engine::Component {
  ENGINE_COMPONENT(ColliderAdjustment)

 public:
  engine::Ref<engine::GameObject> borderColliderParent;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  static engine::Vec3 ScaleFor(int screenHeight);
};
