// DiceVelocityCheck: one die. Every physics step it notes whether the die still moves
// (its velocity is not exactly zero: the physics engine zeroes a body it puts to rest);
// ShakeDice throws it; a contact that begins with an object tagged "Respawn" (the tray,
// the other die) knocks, one tagged "Finish" silences it.
//
// A knock's loudness follows the impact speed; contacts slower than kMinKnockSpeed (a
// die settling, grinding against the other) are silent. A die that has left the tray
// (below kLostDepth) is put back where it started, so it can never be lost.
//
// Scene fields: audioClips (element 0 the knock).
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
class AudioSource;
}  // namespace engine

class DiceVelocityCheck final : public engine::Component {
  ENGINE_COMPONENT(DiceVelocityCheck)

 public:
  static constexpr float kImpulseScale = 15.0f;
  static constexpr float kTorqueScale = 1.2f;
  static constexpr float kMinKnockSpeed = 0.35f;
  static constexpr float kFullKnockSpeed = 5.0f;
  static constexpr float kLostDepth = -3.0f;

  engine::Ref<engine::Rigidbody> rb;
  bool isRolling = false;
  std::vector<engine::ClipAsset> audioClips;
  engine::Ref<engine::AudioSource> audSrc;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Throws the die with a reading a: an impulse of a x 15 and, for one physics step, a
  // torque of a x 1.2.
  void ShakeDice(const engine::Vec3& shakeInput);
  int knocks() const { return knocks_; }

 private:
  engine::Vec3 home_{0.0f};
  engine::Quat homeRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  int knocks_ = 0;
};
