// ShreddedController: one paper shred. Its body is made once, when the scene starts, and
// kept for the whole visit: a hidden shred is not drawn and its body sleeps, parked
// kParkDrop metres below the place it started; showing it puts it back at that place,
// awake and at rest, so it falls from the same spot every time. No body is made or freed
// while the shredder runs.
//
// A shred object that is inactive when asked to show is activated (a scene that still
// keeps hidden shreds inactive works, at the price of a new body each time).
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Renderer;
class Rigidbody;
}  // namespace engine

class ShreddedController : public engine::Component {
  ENGINE_COMPONENT(ShreddedController)

 public:
  // How far below its starting place a hidden shred waits.
  static constexpr float kParkDrop = 60.0f;

  engine::Vec3 originalPos{0.0f};

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;

  bool shown() const { return gameObject()->activeSelf() && shown_; }
  // Back at its starting place, drawn and falling.
  void Show();
  // Parked out of sight; the body sleeps from the next physics step on.
  void Hide();

 private:
  void Place(const engine::Vec3& position);

  engine::Quat originalRot_ = engine::QuatIdentity();
  engine::Renderer* renderer_ = nullptr;
  engine::Rigidbody* body_ = nullptr;
  bool shown_ = false;
};
