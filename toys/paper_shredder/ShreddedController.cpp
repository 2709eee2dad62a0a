#include "toys/paper_shredder/ShreddedController.h"

#include "engine/assets/Registry.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderers.h"

ENGINE_REGISTER_COMPONENT(ShreddedController);

void ShreddedController::Awake() {
  // The scene's pose, before any physics step moves the body.
  originalPos = transform().position();
  originalRot_ = transform().rotation();
  renderer_ = gameObject()->GetComponent<engine::Renderer>();
  body_ = gameObject()->GetComponent<engine::Rigidbody>();
  if (renderer_) renderer_->SetEnabled(false);
}

void ShreddedController::Start() {
  if (shown_) return;  // shown on the frame it was first activated
  // Every shred starts hidden; its body was made with the scene and stays.
  Hide();
}

void ShreddedController::FixedUpdate() {
  // Moving the body to its parking place wakes it, and so can a stale contact with the
  // heap it left for a few steps: a hidden shred goes back to sleep before each step.
  if (!shown_ && body_ && body_->isInPhysics() && !body_->IsSleeping()) body_->Sleep();
}

void ShreddedController::OnDisable() {
  shown_ = false;
  transform().SetPositionAndRotation(originalPos, originalRot_);
}

void ShreddedController::Place(const engine::Vec3& position) {
  transform().SetPositionAndRotation(position, originalRot_);
  if (body_) {
    body_->SetVelocity(engine::Vec3(0.0f));
    body_->SetAngularVelocity(engine::Vec3(0.0f));
  }
}

void ShreddedController::Show() {
  if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
  if (shown_) return;
  shown_ = true;
  Place(originalPos);  // the physics world wakes a body that was moved
  if (renderer_) renderer_->SetEnabled(true);
}

void ShreddedController::Hide() {
  shown_ = false;
  if (renderer_) renderer_->SetEnabled(false);
  Place(originalPos - engine::Vec3(0.0f, kParkDrop, 0.0f));
}
