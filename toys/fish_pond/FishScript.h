// FishScript: one fish of the pond. It wanders from one random target to the next inside
// the pond manager's rectangle, each target more than 5 units from the one before,
// turning smoothly towards it (its model faces local +y) and swimming in its parent's
// plane z = 0. A ripple's trigger ("RippleTrigger") turns it back towards the previous
// target at a crawl for 0.8 s of game time, once per ripple; a "Respawn" trigger turns it
// back and slows it to 0.15 until the next ripple ends or a pause finishes; a "Respawn"
// contact only turns it back. It listens to the water's end-of-ripple event.
//
// Needs FishPond::GameManager::Instance() (logged once and the fish stays still without
// it), a collider and a kinematic Rigidbody on its object.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

class FishScript : public engine::Component {
  ENGINE_COMPONENT(FishScript)

 public:
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  void SetNewTarget();
  void UpdateTheVelocity();
  void SetRippleTriggerOff();
  // Starts the 0.8 s pause; the pond speed returns when it has passed (game time).
  void RevertToNormalSpeed();

  engine::Vec2 targetPosition() const { return _targetPosition; }
  engine::Vec2 previousTarget() const { return _previousTarget; }
  float speed() const { return _speed; }
  bool hitByTrigger() const { return _hitByTrigger; }
  bool isApproved() const { return approved; }

  static constexpr float kStartledSpeed = 0.03f;
  static constexpr float kEdgeSpeed = 0.15f;
  static constexpr float kPauseSeconds = 0.8f;

 private:
  void SwapTargets();
  float PondSpeed() const;

  engine::Vec2 _targetPosition{0.0f};
  engine::Vec2 _previousTarget{0.0f};
  bool _hitByTrigger = false;
  float _speed = 1.5f;
  bool approved = false;

  uint64_t rippleToken_ = 0;
  std::vector<double> pauseEnds_;  // game times at which running pauses end
  bool warnedNoPond_ = false;
};
