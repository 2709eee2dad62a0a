// DragObject: drag and throw of one sponge ball. A pointer going down on the ball starts
// a drag: while held, the ball is pulled over the ground towards the finger (its x and
// z velocity 5 × the distance to the target; its vertical motion left to gravity). When
// the finger lifts, the ball is thrown by (where it is − where it was when the finger
// went down) × forceMultiplier, as an acceleration for one physics step. The ball never
// shows a rotation (its world rotation is held at 90° about x). These reactions do not
// wait for the app to let the toy play.
//
// Scene fields: forceMultiplier (default 500).
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

namespace SpongeBall {

class DragObject final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "SpongeBall::DragObject";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr float kPull = 5.0f;

  bool addForce = false;
  engine::Vec3 mOffset{0.0f};
  engine::Vec3 oldPos{0.0f};
  engine::Vec3 newPos{0.0f};
  float mZCoord = 0.0f;
  float forceMultiplier = 500.0f;
  engine::Ref<engine::Rigidbody> rb;
  // The acceleration of the last throw (zero before the first).
  engine::Vec3 lastThrow{0.0f};

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;

  engine::Vec3 GetMouseAsWorldPoint() const;
};

}  // namespace SpongeBall
