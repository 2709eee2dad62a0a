/*
 * Shows the sum left in diceNumber and freezes the dice meanwhile. DisplayNum writes the text at
 * once, then a routine makes the dice kinematic, shows text and card, waits, hides them and
 * releases the dice through OnAnimDisable. The sum must be set before DisplayNum is called, as the
 * routine does not write the text again.
 */
#include "toys/dice/DiceNumberCheck.h"

#include <charconv>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "toys/dice/DiceController.h"

ENGINE_REGISTER_COMPONENT(DiceNumberCheck);

void DiceNumberCheck::Visit(engine::FieldVisitor& v) {
  v.Field("text", text);
  v.Field("backdrop", backdrop);
}

void DiceNumberCheck::Dump(engine::DumpSink& sink) const {
  sink.Set("diceNumber", double(diceNumber));
  sink.Set("displays", double(displays_));
}

void DiceNumberCheck::Awake() {
  if (!text) engine::LogWarning("DiceNumberCheck '", gameObject()->Path(), "': field 'text' is missing; no sum shown");
}

void DiceNumberCheck::Show(bool on) {
  if (engine::ui::Text* t = text.get()) t->gameObject()->SetActive(on);
  if (engine::GameObject* b = backdrop.get()) b->SetActive(on);
}

void DiceNumberCheck::DisplayNum() {
  DiceController* controller = DiceController::instance.get();
  if (!controller || controller->firstGame) return;
  ++displays_;
  if (engine::ui::Text* t = text.get()) {
    // Twelve characters hold the longest int, the 11 of -2147483648. to_chars adds no terminator,
    // so the length comes from the end pointer.
    char digits[12];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, diceNumber);
    (void)ec;
    t->SetText(std::string_view(digits, size_t(end - digits)));
  }
  StartRoutine(DisplayNumAnim());
}

engine::Routine DiceNumberCheck::DisplayNumAnim() {
  // showAnim starts true, so the first display skips this wait; it is cleared below, and later
  // displays give up one frame here.
  if (!showAnim) co_await engine::NextFrame{};
  showAnim = false;
  if (DiceController* controller = DiceController::instance.get())
    for (const auto& die : controller->dices)
      if (engine::GameObject* obj = die.get())
        if (auto* rb = obj->GetComponent<engine::Rigidbody>()) rb->SetIsKinematic(true);
  Show(true);
  co_await engine::WaitForSeconds{kShowSeconds};
  diceNumber = 0;
  // Lifts the shake lock before the dice are released, whoever set it.
  if (DiceController* controller = DiceController::instance.get()) controller->disableShake = false;
  Show(false);
  OnAnimDisable();
}

void DiceNumberCheck::OnAnimDisable() {
  DiceController* controller = DiceController::instance.get();
  if (!controller) return;
  for (const auto& die : controller->dices)
    if (engine::GameObject* obj = die.get())
      if (auto* rb = obj->GetComponent<engine::Rigidbody>()) {
        // The body turns dynamic again first, then its velocity is zeroed so that the die does not
        // carry on with an earlier motion.
        rb->SetIsKinematic(false);
        rb->SetVelocity(engine::Vec3(0.0f));
      }
}
