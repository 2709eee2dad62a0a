/*
 * Draws one index and uses it for both the start and the goal spot, so that the ball gets the goal
 * belonging to its start. Everything happens in Awake, so the spots must already exist by then. An
 * early return leaves ball_ and endGoal_ empty and spotIndex_ at -1.
 */
#include "toys/neon_maze/SetNeonMazeElements.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace NeonMaze {

ENGINE_REGISTER_COMPONENT(SetNeonMazeElements);

void SetNeonMazeElements::Visit(engine::FieldVisitor& v) {
  v.Field("BallsParent", BallsParent);
  v.Field("EndGoalParent", EndGoalParent);
  v.Field("ballPrefab", ballPrefab);
  v.Field("endGoalPrefab", endGoalPrefab);
}

void SetNeonMazeElements::Awake() {
  engine::GameObject* starts = BallsParent.get();
  engine::GameObject* goals = EndGoalParent.get();
  const std::string where = gameObject()->Path();
  if (!starts || !goals || !ballPrefab || !endGoalPrefab) {
    engine::LogWarning("NeonMaze: '", where, "': BallsParent, EndGoalParent, ballPrefab or endGoalPrefab is missing; ",
                       "the ball is not placed");
    return;
  }
  const size_t startCount = starts->children().size();
  const size_t goalCount = goals->children().size();
  if (startCount == 0 || goalCount == 0) {
    engine::LogWarning("NeonMaze: '", where, "': ", startCount, " start spots and ", goalCount,
                       " goal spots; the ball is not placed");
    return;
  }
  // Five starts with three goals draw from 0 to 2. Surplus goals need no warning, as the index
  // never passes the last start.
  size_t pairs = startCount;
  if (goalCount < startCount) {
    engine::LogWarning("NeonMaze: '", where, "': only ", goalCount, " goal spots for ", startCount,
                       " start spots; starting from the paired ones only");
    pairs = goalCount;
  }
  // Both counts are above zero here, so the range holds at least one index.
  int i = world().random().Range(0, static_cast<int>(pairs));
  spotIndex_ = i;
  const engine::Vec3 startAt = starts->children()[static_cast<size_t>(i)]->transform().position();
  const engine::Vec3 goalAt = goals->children()[static_cast<size_t>(i)]->transform().position();
  ball_ = world().Instantiate(ballPrefab.get(), startAt, engine::QuatIdentity());
  endGoal_ = world().Instantiate(endGoalPrefab.get(), goalAt, engine::QuatIdentity());
}

}  // namespace NeonMaze
