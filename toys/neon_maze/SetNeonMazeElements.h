// SetNeonMazeElements: places the ball and its goal when a maze scene is created.
//
// One start spot (a child of BallsParent) is drawn uniformly; the ball template is
// copied onto it and the goal template onto the goal spot of the same index (a child
// of EndGoalParent), both without rotation. Nothing of the draw is kept: each load may
// start anywhere.
//
// Bad scenes are logged and handled: no start or goal spots, or a missing template,
// places nothing; fewer goal spots than start spots draws among the paired ones only.
//
// Scene fields: BallsParent, EndGoalParent ("@Path"), ballPrefab, endGoalPrefab
// ("template:Name").
#pragma once
#include "engine/core/Object.h"

namespace NeonMaze {

class SetNeonMazeElements final : public engine::Component {
  ENGINE_COMPONENT(SetNeonMazeElements)

 public:
  engine::Ref<engine::GameObject> BallsParent;
  engine::Ref<engine::GameObject> EndGoalParent;
  engine::Ref<engine::GameObject> ballPrefab;
  engine::Ref<engine::GameObject> endGoalPrefab;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // What the set-up placed (empty when it could not).
  engine::GameObject* ball() const { return ball_.get(); }
  engine::GameObject* endGoal() const { return endGoal_.get(); }
  int spotIndex() const { return spotIndex_; }

 private:
  engine::Ref<engine::GameObject> ball_;
  engine::Ref<engine::GameObject> endGoal_;
  int spotIndex_ = -1;
};

}  // namespace NeonMaze
