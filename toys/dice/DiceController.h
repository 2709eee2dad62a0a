// DiceController: the dice scene's shake detection. Every frame the accelerometer
// reading (in g) is a shake when it is at least ShakeDetectionThreshold long and at
// least MinShakeInterval seconds of real time (the time scale does not count) have gone
// by since the last accepted shake. An accepted shake hides the shake hint for the rest
// of the visit and throws every die with the same reading (DiceVelocityCheck::ShakeDice),
// then clears the zone's pending result.
//
// Bad input: a reading that is not finite is no shake; one longer than kMaxShake g (a
// phone dropped on the floor) throws as if it were kMaxShake long, so the dice stay in
// their tray. Both are logged.
//
// Scene fields: ShakeDetectionThreshold, MinShakeInterval, shakeTutObj, dices.
#pragma once
#include <vector>

#include "engine/core/Object.h"

class DiceController final : public engine::Component {
  ENGINE_COMPONENT(DiceController)

 public:
  static constexpr float kMaxShake = 4.0f;  // g

  static engine::Ref<DiceController> instance;

  float ShakeDetectionThreshold = 2.0f;
  float MinShakeInterval = 1.0f;
  float sqrShakeDetectionThreshold = 0.0f;
  float timeSinceLastShake = 0.0f;  // real time of the last accepted shake
  bool shakeTut = false;
  engine::Ref<engine::GameObject> shakeTutObj;
  std::vector<engine::Ref<engine::GameObject>> dices;
  bool firstGame = true;
  bool disableShake = false;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  int shakes() const { return shakes_; }

 private:
  bool thresholdReady_ = false;
  int shakes_ = 0;
};
