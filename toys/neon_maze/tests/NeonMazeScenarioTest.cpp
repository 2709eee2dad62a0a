// Scenario: every maze scene builds a solvable maze with its named objects; a ball
// tilted along the path computed from the maze reaches the goal and another maze loads.
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "toys/neon_maze/MoveNeonMazeBall.h"
#include "toys/neon_maze/NeonMazeBuilder.h"
#include "toys/neon_maze/SetNeonMazeElements.h"
#include "toys/neon_maze/Sound.h"
#include "toys/neon_maze/tests/NeonMazeTestSupport.h"

using NeonMaze::MoveNeonMazeBall;
using NeonMaze::NeonMazeBuilder;
using NeonMaze::SetNeonMazeElements;

namespace {

TEST(MazeScenes, FiveDistinctSolvableMazesWithTheirNamedObjects) {
  auto app = neon_test::MakeApp(9);
  std::vector<std::vector<int>> layouts;
  for (int n = 1; n <= 5; ++n) {
    const std::string name = "NeonMaze_Scene_" + std::to_string(n);
    SCOPED_TRACE(name);
    ASSERT_TRUE(neon_test::Load(*app, name));
    engine::World& world = app->world();
    EXPECT_NE(world.Find("RollingSoundSource"), nullptr);
    EXPECT_NE(world.Find("OtherEffectsSource"), nullptr);
    EXPECT_NE(world.Find("Post-process Volume"), nullptr);
    ASSERT_TRUE(NeonMaze::Sound::soundInstance);
    EXPECT_TRUE(NeonMaze::Sound::soundInstance->RollingAudioSource);
    EXPECT_TRUE(NeonMaze::Sound::soundInstance->OtherAudioSource);
    EXPECT_TRUE(NeonMaze::Sound::soundInstance->RollingAudioSource->loop);

    auto* builder = world.FindObjectOfType<NeonMazeBuilder>();
    auto* set = world.FindObjectOfType<SetNeonMazeElements>();
    ASSERT_NE(builder, nullptr);
    ASSERT_NE(set, nullptr);
    const NeonMaze::MazeGrid& grid = builder->grid();
    EXPECT_EQ(static_cast<int>(world.FindGameObjectsWithTag("NeonMazeWall").size()), builder->wallCount());
    EXPECT_GT(builder->wallCount(), 10);
    // Every start spot pairs with a reachable goal spot of the same index.
    const auto& starts = set->BallsParent->children();
    const auto& goals = set->EndGoalParent->children();
    ASSERT_GE(starts.size(), 1u);
    ASSERT_GE(goals.size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
      int a = builder->CellAt(starts[i]->transform().position());
      int b = builder->CellAt(goals[i]->transform().position());
      EXPECT_NE(a, b);
      EXPECT_FALSE(grid.ShortestPath(a, b).empty());
    }
    // The ball and goal stand on pair spotIndex().
    ASSERT_NE(set->ball(), nullptr);
    ASSERT_NE(set->endGoal(), nullptr);
    EXPECT_TRUE(set->endGoal()->CompareTag("NeonMazeEndGoal"));
    const size_t i = static_cast<size_t>(set->spotIndex());
    EXPECT_LT(glm::length(set->ball()->transform().position() - starts[i]->transform().position()), 0.05f);
    EXPECT_LT(glm::length(set->endGoal()->transform().position() - goals[i]->transform().position()), 1e-4f);

    std::vector<int> layout{grid.columns(), grid.rows()};
    for (int c = 0; c < grid.cellCount(); ++c) layout.push_back(grid.Open(c, 1, 0) * 2 + grid.Open(c, 0, 1));
    for (const auto& other : layouts) EXPECT_NE(layout, other);
    layouts.push_back(layout);
  }
}

// Tilts the ball from waypoint to waypoint (cell centres along the maze's own path) with
// a proportional pull, as a player would, and returns when the scene changes.
TEST(MazeRun, TiltingAlongTheMazePathReachesTheGoalAndLoadsAnotherMaze) {
  auto app = neon_test::MakeApp(12345);
  ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_4"));
  engine::World& world = app->world();
  auto* builder = world.FindObjectOfType<NeonMazeBuilder>();
  auto* set = world.FindObjectOfType<SetNeonMazeElements>();
  ASSERT_NE(builder, nullptr);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->ball(), nullptr);
  auto* ball = set->ball()->GetComponent<MoveNeonMazeBall>();
  ASSERT_NE(ball, nullptr);
  app->Frames(10);  // settle on the floor

  const int from = builder->CellAt(set->ball()->transform().position());
  const int to = builder->CellAt(set->endGoal()->transform().position());
  std::vector<int> path = builder->grid().ShortestPath(from, to);
  ASSERT_GE(path.size(), 5u);

  size_t next = 1;
  bool reached = false;
  for (int frame = 0; frame < 60 * 90; ++frame) {
    if (world.scenes().activeScene().name != "NeonMaze_Scene_4") break;
    if (ball->victorySoundPlayed) {
      reached = true;
      app->scripted().Tilt(engine::Vec3(0, 0, -1));
      app->Frame(engine::App::kScriptFrame);
      continue;
    }
    engine::Vec3 p = ball->transform().position();
    engine::Vec3 target = builder->CellCentre(path[next]);
    engine::Vec3 d = target - p;
    d.y = 0.0f;
    if (glm::length(d) < 0.08f && next + 1 < path.size()) ++next;
    // Wanted velocity, at most 2.5 units/s, turned back into a device reading:
    // v = (-10 ay, vy, 10 ax).
    engine::Vec3 v = d * 6.0f;
    if (glm::length(v) > 2.5f) v = glm::normalize(v) * 2.5f;
    app->scripted().Tilt(engine::Vec3(v.z / 10.0f, -v.x / 10.0f, -0.97f));
    app->Frame(engine::App::kScriptFrame);
    ASSERT_TRUE(engine::IsFinite(p));
    // Never through a wall: the ball is always in the cell it was steered to or a
    // neighbour along the path.
    const int cell = builder->CellAt(p);
    bool onPath = false;
    for (size_t k = next > 0 ? next - 1 : 0; k <= next && k < path.size(); ++k) onPath = onPath || path[k] == cell;
    ASSERT_TRUE(onPath) << "left the path at waypoint " << next;
  }
  EXPECT_TRUE(reached) << "stopped at waypoint " << next << " of " << path.size();
  const std::string now = world.scenes().activeScene().name;
  EXPECT_NE(now, "NeonMaze_Scene_4");
  EXPECT_EQ(now.rfind("NeonMaze_Scene_", 0), 0u) << now;
  EXPECT_EQ(GameContsants::Store().GetInt("PreviousNeonMaze"), 4);
  // The new maze has a new ball on one of its own start spots, not yet at its goal.
  auto* newBall = world.FindObjectOfType<MoveNeonMazeBall>();
  ASSERT_NE(newBall, nullptr);
  EXPECT_FALSE(newBall->victorySoundPlayed);
  EXPECT_FALSE(newBall->shuffled);
}

}  // namespace
