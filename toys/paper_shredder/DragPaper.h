// DragPaper: one sheet of the paper shredder. Pressing it lifts it into the held pose
// above the slot; dragging moves it up and down with the finger (only the height
// follows). Entering the slot (a trigger tagged "Finish") starts the shredding: the game
// runs at a fifth of its speed, the sheet falls through the shredder under gravity with
// the shredding sound and paper particles, and a shred shows each frame
// (ShreddedPieceHandler::EnablePiece). Hitting the floor below (tagged "Respawn") puts
// the sheet back at its resting place and the speed back to normal. Let go before the
// slot, it glides back to its resting place.
//
//   at rest  --press-->  held  --release-->  gliding back (until its Euler x reaches 310)
//                         |--slot-->  shredding (time scale 0.2)  --floor-->  at rest
//
// Scene fields: cam, paperHolder, paperParticles, audSrc (0 pick-up, 1 shredding); the
// flags mouseUp, setPaper, shredd, audPlayed may be preset. The sheet's object carries a
// Rigidbody (kinematic, no gravity, at rest) and a collider.
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class Camera;
class Rigidbody;
}  // namespace engine

namespace Shredder {

class DragPaper : public engine::Component {
  ENGINE_COMPONENT(DragPaper)

 public:
  // The held pose above the slot and the height a released sheet drops to.
  static constexpr engine::Vec3 kHeldEuler{-90.0f, 90.0f, 90.0f};
  static constexpr engine::Vec3 kHeldPosition{-0.043f, 1.15f, 0.05f};
  static constexpr float kReleasedHeight = 0.9f;
  static constexpr float kGlideEndEulerX = 310.0f;
  static constexpr float kShredTimeScale = 0.2f;

  engine::Ref<engine::Camera> cam;
  engine::Ref<engine::GameObject> paperHolder;
  float disFromcam = 0.0f;
  engine::Ref<engine::Rigidbody> r;
  engine::Vec3 originalPos{0.0f};
  engine::Quat originalRot = engine::QuatIdentity();
  engine::Vec3 originalRotEu{0.0f};
  bool mouseUp = false;
  bool setPaper = false;
  bool shredd = false;
  bool audPlayed = false;
  engine::Ref<engine::GameObject> paperParticles;
  std::vector<engine::Ref<engine::AudioSource>> audSrc;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnDestroy() override;

 private:
  void ShowParticles(bool on);
  void PlaySound(size_t index);
  void StopSound(size_t index);
};

}  // namespace Shredder
