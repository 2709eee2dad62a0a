/*
 * Turns accelerometer readings into dice throws. Update passes a reading through the finite,
 * strength and interval checks, caps it, hands it to each die and then reopens the check zone for
 * a new result. The zone's latch stays closed after a result until a shake gets this far, and
 * disableShake holds back all shakes while it is set.
 */
#include "toys/dice/DiceController.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/GameManager.h"
#include "toys/dice/DiceCheckZoneScript.h"
#include "toys/dice/DiceNumberCheck.h"
#include "toys/dice/DiceVelocityCheck.h"

ENGINE_REGISTER_COMPONENT(DiceController);

engine::Ref<DiceController> DiceController::instance;

using engine::Vec3;

void DiceController::Visit(engine::FieldVisitor& v) {
  v.Field("ShakeDetectionThreshold", ShakeDetectionThreshold);
  v.Field("MinShakeInterval", MinShakeInterval);
  v.Field("shakeTutObj", shakeTutObj);
  v.Field("dices", dices);
}

void DiceController::Dump(engine::DumpSink& sink) const {
  sink.Set("firstGame", firstGame);
  sink.Set("shakeTut", shakeTut);
  sink.Set("shakes", double(shakes_));
}

void DiceController::Awake() {
  // A second controller destroys its whole game object, not just itself, and leaves the first in
  // charge.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  if (dices.empty()) engine::LogWarning("DiceController '", gameObject()->Path(), "': field 'dices' is empty");
  if (!shakeTutObj) engine::LogWarning("DiceController '", gameObject()->Path(), "': field 'shakeTutObj' is missing");
}

void DiceController::OnEnable() {
  // The square is computed once, so changing ShakeDetectionThreshold after the first enable has no
  // effect. The default 2 gives 4, which Update compares with the squared length.
  if (thresholdReady_) return;
  sqrShakeDetectionThreshold = ShakeDetectionThreshold * ShakeDetectionThreshold;
  thresholdReady_ = true;
}

void DiceController::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void DiceController::Update() {
  if (!shakeTut && GameManager::instance && GameManager::instance->startPlaying)
    if (engine::GameObject* hint = shakeTutObj.get()) hint->SetActive(true);

  Vec3 a = world().input().acceleration();
  if (disableShake) return;
  // Must come before the comparison: a NaN is not less than the threshold and would pass as a
  // shake.
  if (!engine::IsFinite(a)) {
    engine::LogWarning("DiceController: the accelerometer reading is not a number; no shake");
    return;
  }
  const float sq = glm::dot(a, a);
  if (sq < sqrShakeDetectionThreshold) return;
  const float now = float(world().time().realtimeSinceStartup);
  if (now < timeSinceLastShake + MinShakeInterval) return;

  shakeTut = true;
  if (engine::GameObject* hint = shakeTutObj.get()) hint->SetActive(false);
  timeSinceLastShake = now;
  ++shakes_;
  if (sq > kMaxShake * kMaxShake) {
    engine::LogWarning("DiceController: a shake of ", std::sqrt(sq), " g is taken as ", kMaxShake, " g");
    // Scaling keeps the direction: a reading 8 g long is multiplied by 4 / 8 = 0.5.
    a *= kMaxShake / std::sqrt(sq);
  }
  for (const auto& die : dices)
    if (engine::GameObject* obj = die.get())
      if (DiceVelocityCheck* check = obj->GetComponent<DiceVelocityCheck>()) check->ShakeDice(a);
  // The dice have zeroed the zone's two values by now, so clearing the latch lets in readings of
  // the new throw without adding old ones.
  if (DiceCheckZoneScript* zone = DiceCheckZoneScript::instance.get()) {
    if (DiceNumberCheck* show = zone->diceNumberCheck.get()) show->diceNumber = 0;
    zone->startAnim = false;
  }
}
