// ShreddedController: one paper shred. It remembers where it started and goes back
// there whenever it is hidden, so it falls from the same place the next time it shows.
#pragma once
#include "engine/core/Object.h"

class ShreddedController : public engine::Component {
  ENGINE_COMPONENT(ShreddedController)

 public:
  engine::Vec3 originalPos{0.0f};

  void Start() override;
  void OnDisable() override;

 private:
  engine::Quat originalRot_ = engine::QuatIdentity();
  bool placed_ = false;  // originalPos is known (Start ran)
};
