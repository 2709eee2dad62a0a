// GrassChildHandler: one patch of the grass field; EnableGrass shows every blade again.
//
// Scene field: grassChildren (the patch's blades, each a trigger tagged "Finish").
#pragma once
#include <vector>

#include "engine/core/Object.h"

class GrassChildHandler : public engine::Component {
  ENGINE_COMPONENT(GrassChildHandler)

 public:
  std::vector<engine::Ref<engine::GameObject>> grassChildren;

  void Visit(engine::FieldVisitor& v) override;
  void EnableGrass();
};
