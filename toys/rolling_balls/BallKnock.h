// BallKnock: a ball's knock on a wall or another ball, played through the run's one
// sound player (CommonScripts::SFXBase). The knock's loudness follows the speed of the
// impact (full at fullSpeed); impacts slower than minSpeed (a ball resting against a
// wall, one rolling along it) and a second knock within kMinGap seconds stay silent.
//
// Scene fields: clip, minSpeed, fullSpeed.
#pragma once
#include "engine/core/Object.h"

class BallKnock final : public engine::Component {
  ENGINE_COMPONENT(BallKnock)

 public:
  static constexpr float kMinGap = 0.06f;

  engine::ClipAsset clip;
  float minSpeed = 0.6f;
  float fullSpeed = 6.0f;

  void Visit(engine::FieldVisitor& v) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // The volume scale of a knock at this speed; 0 when too soft to hear.
  float VolumeFor(float speed) const;
  int knocks() const { return knocks_; }

 private:
  double lastKnock_ = -1.0;
  int knocks_ = 0;
};
