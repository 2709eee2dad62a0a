// Accelerometer: tilt rolls the sponge ball. Every frame the device's acceleration (in g)
// becomes a force (× 15) and a torque (× 1.2) on the ball; held flat (`isFlat`), the
// vector is first turned into the ground plane: (ax, ay, az) -> (ax, −az, ay).
//
// Scene fields: isFlat (default true).
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

namespace SpongeBall {

class Accelerometer final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "SpongeBall::Accelerometer";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr float kForce = 15.0f;
  static constexpr float kTorque = 1.2f;

  bool isFlat = true;
  engine::Ref<engine::Rigidbody> rigid;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  // The tilt vector in world axes for a device acceleration.
  static engine::Vec3 Tilt(const engine::Vec3& acceleration, bool flat);
};

}  // namespace SpongeBall
