// DiceCheckZoneScript: the trigger zone the dice come to rest in. Each physics step,
// while both dice rest and no result is showing, every face collider ("side1" .. "side6"
// of "Dice1" or "Dice2") inside the zone gives its die's value: the face on the table
// names the one on top (side1 4, side2 5, side3 6, side4 1, side5 2, side6 3). In the
// next step DisplayText adds the two values and, when both dice still rest, hands the
// sum to the display.
//
// A die that rests with no face in the zone (on an edge, leaning on the other die or a
// wall) leaves its value at 0: no result is shown until the next shake.
//
// The first zone created claims `instance`; a later one works but does not claim it.
//
// Scene fields: diceNumberCheck ("@Path#DiceNumberCheck"), diceRb (exactly two dice).
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

class DiceNumberCheck;

class DiceCheckZoneScript final : public engine::Component {
  ENGINE_COMPONENT(DiceCheckZoneScript)

 public:
  static engine::Ref<DiceCheckZoneScript> instance;

  engine::Ref<DiceNumberCheck> diceNumberCheck;
  bool startAnim = false;
  std::vector<engine::Ref<engine::GameObject>> diceRb;
  int dice1Num = 0;
  int dice2Num = 0;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void OnTriggerStay(engine::Collider& other) override;

  void DisplayText();
  // The value on top for the face collider lying in the zone; 0 for any other name.
  static int FaceValue(std::string_view colliderName);

 private:
  bool Rolling(size_t die) const;
};
