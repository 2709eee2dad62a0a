#include "toys/paper_shredder/ShreddedController.h"

#include "engine/assets/Registry.h"

ENGINE_REGISTER_COMPONENT(ShreddedController);

void ShreddedController::Start() {
  originalPos = transform().position();
  originalRot_ = transform().rotation();
  placed_ = true;
}

void ShreddedController::OnDisable() {
  if (placed_) transform().SetPositionAndRotation(originalPos, originalRot_);
}
