// DiceNumberCheck: shows the sum of the two dice for 1.5 s of game time while the dice
// are frozen in place (kinematic), then hides it and lets the dice go. The first display
// of a visit starts in the frame it is asked for, later ones a frame later.
//
// `backdrop` (optional) is the card drawn behind the number; it shows and hides with it.
//
// Scene fields: text ("@Path#Text"), backdrop.
#pragma once
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine::ui {
class Text;
}

class DiceNumberCheck final : public engine::Component {
  ENGINE_COMPONENT(DiceNumberCheck)

 public:
  static constexpr float kShowSeconds = 1.5f;

  engine::Ref<engine::ui::Text> text;
  engine::Ref<engine::GameObject> backdrop;
  int diceNumber = 0;
  bool showAnim = true;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;

  void DisplayNum();
  void OnAnimDisable();
  int displays() const { return displays_; }

 private:
  engine::Routine DisplayNumAnim();
  void Show(bool on);
  int displays_ = 0;
};
