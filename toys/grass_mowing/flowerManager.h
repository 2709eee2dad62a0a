// flowerManager: one group of flowers; EnableFlower shows every head of the group again.
//
// Scene field: flowerChildren (the heads; each has a child collider tagged "Flower").
#pragma once
#include <vector>

#include "engine/core/Object.h"

class flowerManager : public engine::Component {
  ENGINE_COMPONENT(flowerManager)

 public:
  std::vector<engine::Ref<engine::GameObject>> flowerChildren;

  void Visit(engine::FieldVisitor& v) override;
  void EnableFlower();
};
