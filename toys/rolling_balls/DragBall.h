// CommonScripts::DragBall: a ball the finger grabs, drags and flicks.
//
// Pointer down on the ball's collider: the ball's screen depth and its offset from the
// pointer's world point are kept, with its position and the game time. While held the
// ball follows the finger at that depth, keeping the offset (it is held still there: no
// speed builds up under the finger). On release, a drag whose squared length per second
// held is above 1 (strictly) flicks the ball with the force (drag vector) x
// forceMultiplier; a slower one just lets it go.
//
// The ball is never dragged past the walls of the board (CommonScripts::BoundaryManager):
// the finger can reach the screen's very edge, the walls stand just outside it.
//
// Scene fields: forceMultiplier.
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
}

namespace CommonScripts {

class DragBall final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "CommonScripts::DragBall";
  std::string_view TypeName() const override { return kTypeName; }

  engine::Vec3 mOffset{0.0f};
  engine::Vec3 oldPos{0.0f};
  engine::Vec3 newPos{0.0f};
  float mZCoord = 0.0f;
  float forceMultiplier = 100.0f;
  float startTime = 0.0f;
  float endTime = 0.0f;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void OnPointerDown() override;
  void OnPointerDrag() override;
  void OnPointerUp() override;

  // The pointer's screen position at depth mZCoord, as a world point (main camera).
  engine::Vec3 GetMouseAsWorldPoint() const;
  // True when a drag of squared length dist2 held for `seconds` is a flick.
  static bool IsFlick(float dist2, float seconds);
  bool held() const { return held_; }
  int flicks() const { return flicks_; }

 private:
  engine::Vec3 KeepInside(engine::Vec3 p) const;
  bool held_ = false;
  int flicks_ = 0;  // flicks since the scene started (the dump shows it)
};

}  // namespace CommonScripts
