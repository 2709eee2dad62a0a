// CommonScripts::Accelerometer: rolls a ball across the board by the phone's tilt.
//
// Every frame the device acceleration (in g) becomes a force on the ball's body. Held
// flat over the board (`isFlat`), the reading is turned 90 degrees about x, (x, y, z) ->
// (x, -z, y), so the edge of the phone that is lowered is the way the ball rolls; with
// `isFlat` off the raw reading is the force's direction. The force, tilt x speedOfBall x
// frame time, is added in the frame loop and acts during the next physics step.
//
// Bad input: a reading that is not finite counts as lying flat, one longer than
// kMaxReading g is shortened to it (each logged once per streak).
//
// Scene fields: speedOfBall, isFlat.
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

namespace CommonScripts {

class Accelerometer final : public engine::Component {
 public:
  // Registered under its namespace: other toys have tilt components of the same name.
  static constexpr std::string_view kTypeName = "CommonScripts::Accelerometer";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr float kMaxReading = 3.0f;  // g; a hard shake reads more

  float speedOfBall = 300.0f;
  engine::Ref<engine::Rigidbody> rb;
  bool isFlat = true;
  engine::Vec3 tilt{0.0f};

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void OnEnable() override;
  void Update() override;

  // The reading as the force direction: turned to board axes when flat.
  static engine::Vec3 Turn(const engine::Vec3& reading, bool isFlat);

 private:
  bool reportedBadReading_ = false;
};

}  // namespace CommonScripts
