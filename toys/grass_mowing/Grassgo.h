// Grassgo: an extra cutting volume that hides the blades (triggers tagged "Finish") it
// enters and counts them in harvest::count, without effects.
#pragma once
#include "engine/core/Object.h"

class Grassgo : public engine::Component {
  ENGINE_COMPONENT(Grassgo)

 public:
  void OnTriggerEnter(engine::Collider& other) override;
};
