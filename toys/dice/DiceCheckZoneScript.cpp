/*
 * Turns the face colliders touching a trigger zone into the sum of two dice. OnTriggerStay stores
 * a value for each die while both rest, and FixedUpdate polls DisplayText, which waits for both
 * values, adds them and starts the display. startAnim is the latch between throws: once set, it
 * blocks storing and showing until DiceController clears it on the next accepted shake.
 */
#include "toys/dice/DiceCheckZoneScript.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "toys/dice/DiceController.h"
#include "toys/dice/DiceNumberCheck.h"
#include "toys/dice/DiceVelocityCheck.h"

ENGINE_REGISTER_COMPONENT(DiceCheckZoneScript);

engine::Ref<DiceCheckZoneScript> DiceCheckZoneScript::instance;

void DiceCheckZoneScript::Visit(engine::FieldVisitor& v) {
  v.Field("diceNumberCheck", diceNumberCheck);
  v.Field("diceRb", diceRb);
}

void DiceCheckZoneScript::Dump(engine::DumpSink& sink) const {
  sink.Set("dice1Num", double(dice1Num));
  sink.Set("dice2Num", double(dice2Num));
  sink.Set("startAnim", startAnim);
}

void DiceCheckZoneScript::Awake() {
  if (!instance) instance = this;
  if (diceRb.size() != 2)
    engine::LogWarning("DiceCheckZoneScript '", gameObject()->Path(), "': field 'diceRb' needs exactly two dice, has ",
                       diceRb.size());
  if (!diceNumberCheck)
    engine::LogWarning("DiceCheckZoneScript '", gameObject()->Path(), "': field 'diceNumberCheck' is missing");
}

void DiceCheckZoneScript::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

int DiceCheckZoneScript::FaceValue(std::string_view name) {
  constexpr std::string_view kSides[] = {"side1", "side2", "side3", "side4", "side5", "side6"};
  // Pairs with kSides by index: "side4" is at index 3 and gives 1. No face is worth 0, so 0 can
  // stand for an unknown name.
  constexpr int kValues[] = {4, 5, 6, 1, 2, 3};
  for (size_t i = 0; i < 6; ++i)
    if (name == kSides[i]) return kValues[i];
  return 0;
}

// A missing die, or one without a DiceVelocityCheck, counts as resting, so it does not hold up the
// other.
bool DiceCheckZoneScript::Rolling(size_t die) const {
  if (die >= diceRb.size()) return false;
  engine::GameObject* obj = diceRb[die].get();
  DiceVelocityCheck* check = obj ? obj->GetComponent<DiceVelocityCheck>() : nullptr;
  return check && check->isRolling;
}

void DiceCheckZoneScript::OnTriggerStay(engine::Collider& other) {
  if (Rolling(0) || Rolling(1) || startAnim) return;
  engine::GameObject* face = other.gameObject();
  // The collider sits on a child object, and the parent's name tells the dice apart; renaming a
  // die in the scene stops its value from arriving.
  engine::GameObject* die = face->parent();
  if (!die) return;
  int* slot = nullptr;
  if (die->name() == "Dice1")
    slot = &dice1Num;
  else if (die->name() == "Dice2")
    slot = &dice2Num;
  else
    return;
  // An unknown collider leaves the stored value alone instead of wiping it.
  if (int value = FaceValue(face->name()); value != 0) *slot = value;
}

void DiceCheckZoneScript::FixedUpdate() {
  DiceController* controller = DiceController::instance.get();
  if (controller && !controller->firstGame) DisplayText();
}

void DiceCheckZoneScript::DisplayText() {
  DiceController* controller = DiceController::instance.get();
  const bool firstGame = !controller || controller->firstGame;
  if (dice1Num <= 0 || dice2Num <= 0 || firstGame || startAnim) return;
  DiceNumberCheck* show = diceNumberCheck.get();
  if (show) show->diceNumber = dice1Num + dice2Num;
  // The values are used up before the rolling test, so if a die has started moving again this pair
  // is dropped and both must be read anew.
  dice1Num = 0;
  dice2Num = 0;
  if (Rolling(0) || Rolling(1)) return;
  startAnim = true;
  if (show) show->DisplayNum();
}
