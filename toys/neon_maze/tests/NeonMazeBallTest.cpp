// [MoveNeonMazeBall] [SetNeonMazeElements] [Sound] the ball: tilt steering, knocks,
// rolling loop, goal, next-maze draw, tutorial hint; bad scenes.
#include <array>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Effects.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/neon_maze/MoveNeonMazeBall.h"
#include "toys/neon_maze/SetNeonMazeElements.h"
#include "toys/neon_maze/Sound.h"
#include "toys/neon_maze/tests/NeonMazeTestSupport.h"

using NeonMaze::MoveNeonMazeBall;
using NeonMaze::SetNeonMazeElements;

namespace {

// A test yard: floor, one wall (face at 1.42) to the ball's right (+z), the goal 6 to its
// left, the two sound objects and long silent clips so that every started sound stays counted.
constexpr const char* kYard = R"({"objects": [
  {"name": "Floor", "position": [0, -0.1, 0], "scale": [30, 0.2, 30], "components": [{"type": "BoxCollider"}]},
  {"name": "Wall", "tag": "NeonMazeWall", "position": [0, 0.3, 1.5], "scale": [30, 0.6, 0.16],
   "components": [{"type": "BoxCollider"}]},
  {"name": "RollingSoundSource", "components": [{"type": "AudioSource", "loop": true, "playOnAwake": false}]},
  {"name": "OtherEffectsSource", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"name": "Sound", "components": [{"type": "NeonMaze::Sound", "rollingBall": "clip:test_roll",
    "touchWall": "clip:test_knock", "neonMazeVictory": "clip:test_victory"}]},
  {"name": "BallsParent", "children": [{"name": "S", "position": [0, 0.29, 0]}]},
  {"name": "EndGoalParent", "children": [{"name": "G", "position": [0, 0.29, -6]}]},
  {"name": "SetNeonMazeElements", "components": [{"type": "SetNeonMazeElements", "BallsParent": "@BallsParent",
    "EndGoalParent": "@EndGoalParent", "ballPrefab": "template:NeonMaze_Ball",
    "endGoalPrefab": "template:NeonMaze_EndGoal"}]}
]})";

class Yard : public ::testing::Test {
 protected:
  void SetUp() override {
    app = neon_test::MakeApp(21);
    for (const char* name : {"test_roll", "test_knock", "test_victory"})
      engine::CreateClip(name, 8000, 1, std::vector<float>(8000 * 20, 0.0f));  // 20 s each
    ASSERT_TRUE(world().scenes().LoadSceneFromText("NeonMaze_Scene_3", kYard));
    app->Frames(2);
    auto* set = world().FindObjectOfType<SetNeonMazeElements>();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->ball(), nullptr);
    ball = set->ball()->GetComponent<MoveNeonMazeBall>();
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(ball->rb);
    audio = engine::AudioSystem::Of(world());
    ASSERT_NE(audio, nullptr);
    sound = NeonMaze::Sound::soundInstance.get();
    ASSERT_NE(sound, nullptr);
    baseVoices = audio->activeVoiceCount();  // the shell's own sounds (music)
  }
  engine::World& world() { return app->world(); }
  void Tilt(float ax, float ay, float az = -0.95f) { app->scripted().Tilt(engine::Vec3(ax, ay, az)); }
  engine::Vec3 Velocity() const { return ball->rb->velocity(); }
  engine::Vec3 Position() const { return ball->transform().position(); }
  // Voices started in the yard.
  int Voices() const { return audio->activeVoiceCount() - baseVoices; }

  std::unique_ptr<engine::App> app;
  MoveNeonMazeBall* ball = nullptr;
  engine::AudioSystem* audio = nullptr;
  NeonMaze::Sound* sound = nullptr;
  int baseVoices = 0;
};

struct TiltCase {
  engine::Vec3 a;
  float vx, vz;
};

TEST_F(Yard, TiltSetsTheHorizontalVelocityAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TiltCase cases[] = {
      {{0.5f, -0.2f, -0.84f}, 2.0f, 5.0f},  // the worked example
      {{0.0f, 0.0f, -1.0f}, 0.0f, 0.0f},    // flat, face up: stays
      {{-0.1f, 0.3f, -0.95f}, -3.0f, -1.0f},
      {{nan, 0.2f, -1.0f}, 0.0f, 0.0f},     // unreadable sensor: held still
      {{40.0f, 0.0f, -1.0f}, 0.0f, 10.0f},  // shaken: clamped to 1 g
      {{0.0f, -1e30f, 0.0f}, 10.0f, 0.0f},
      {{0.6f, 0.8f, -0.3f}, -8.0f, 6.0f},  // exactly 1 g in the screen plane: kept
  };
  for (const TiltCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "a = (" << c.a.x << ", " << c.a.y << ", " << c.a.z << ")");
    app->scripted().Tilt(c.a);
    app->Frame(engine::App::kScriptFrame);
    EXPECT_NEAR(Velocity().x, c.vx, 1e-4f);
    EXPECT_NEAR(Velocity().z, c.vz, 1e-4f);
    EXPECT_TRUE(engine::IsFinite(ball->tilt));
    app->scripted().Tilt(engine::Vec3(0, 0, -1));
    app->Frames(3);
  }
  // tilt keeps the rotated, scaled reading: 10 x (ax, -az, ay).
  Tilt(0.5f, -0.2f, -0.84f);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_NEAR(ball->tilt.x, 5.0f, 1e-4f);
  EXPECT_NEAR(ball->tilt.y, 8.4f, 1e-4f);
  EXPECT_NEAR(ball->tilt.z, -2.0f, 1e-4f);
}

TEST_F(Yard, AWallKnocksOncePerNewContact) {
  ASSERT_EQ(Voices(), 0);
  // Slowly (1.5 units/s, no rolling sound) into the wall, and keep pressing.
  Tilt(0.15f, 0.0f);
  neon_test::RunSeconds(*app, 1.5f);
  EXPECT_GT(Position().z, 1.0f);
  EXPECT_LT(Position().z, 1.2f);  // held by the wall (face at 1.42, radius 0.28)
  EXPECT_EQ(Voices(), 1);
  // Sliding along the wall while pressed against it stays one contact.
  Tilt(0.1f, 0.15f);
  neon_test::RunSeconds(*app, 1.0f);
  EXPECT_LT(Position().x, -1.0f);
  EXPECT_EQ(Voices(), 1);
  // Off the wall and back: a new contact, a new knock.
  Tilt(-0.15f, 0.0f);
  neon_test::RunSeconds(*app, 0.5f);
  EXPECT_LT(Position().z, 0.9f);
  Tilt(0.15f, 0.0f);
  neon_test::RunSeconds(*app, 1.0f);
  EXPECT_EQ(Voices(), 2);
  EXPECT_FALSE(sound->RollingAudioSource->isPlaying());
}

TEST_F(Yard, TheHardestTiltNeverPushesTheBallThroughAWall) {
  // A shake reads far more than 1 g; clamped, the ball runs at 10 units/s into a wall as
  // thin as the thinnest maze wall.
  for (float ax : {1.0f, 5.0f, 1e6f}) {
    SCOPED_TRACE(ax);
    Tilt(-0.3f, 0.0f);
    neon_test::RunSeconds(*app, 0.5f);
    Tilt(ax, 0.0f, -0.2f);
    for (int k = 0; k < 60; ++k) {
      app->Frame(engine::App::kScriptFrame);
      ASSERT_LT(Position().z, 1.42f) << "frame " << k;  // the centre never enters the wall
    }
    EXPECT_GT(Position().z, 1.0f);
  }
}

TEST_F(Yard, RollingLoopPlaysOnlyWhileFastAndMoving) {
  engine::AudioSource* rolling = sound->RollingAudioSource.get();
  ASSERT_NE(rolling, nullptr);
  // Up the screen (away from the wall) at 1.5 units/s: moving, but too slow.
  Tilt(0.0f, 0.15f);
  neon_test::RunSeconds(*app, 0.5f);
  EXPECT_TRUE(ball->isBallMoving);
  EXPECT_FALSE(rolling->isPlaying());
  // Past 2 units/s the loop starts.
  Tilt(0.0f, 0.35f);
  neon_test::RunSeconds(*app, 0.3f);
  EXPECT_TRUE(rolling->isPlaying());
  // Held against the wall the speed still reads 3.5 but the ball does not move: it stops.
  Tilt(0.35f, 0.0f);
  neon_test::RunSeconds(*app, 1.0f);
  EXPECT_GT(glm::length(Velocity()), 2.0f);
  EXPECT_FALSE(ball->isBallMoving);
  EXPECT_FALSE(rolling->isPlaying());
  // Slower than 2 again while moving: stopped too.
  Tilt(-0.35f, 0.0f);
  neon_test::RunSeconds(*app, 0.2f);
  EXPECT_TRUE(rolling->isPlaying());
  Tilt(-0.1f, 0.0f);
  neon_test::RunSeconds(*app, 0.2f);
  EXPECT_TRUE(ball->isBallMoving);
  EXPECT_FALSE(rolling->isPlaying());
}

TEST_F(Yard, TheGoalStopsTheBallPlaysVictoryOnceAndLoadsAnotherMazeASecondLater) {
  Tilt(-0.4f, 0.0f);  // 4 units/s towards the goal, 6 away
  int frames = 0;
  while (!ball->victorySoundPlayed && frames < 300) {
    app->Frame(engine::App::kScriptFrame);
    ++frames;
  }
  ASSERT_TRUE(ball->victorySoundPlayed);
  EXPECT_TRUE(ball->rb->isKinematic());
  const engine::Vec3 stopped = Position();
  // Still steered, but the body no longer moves: the rolling loop stops and only the
  // one victory sound is heard (no knock, no second victory).
  neon_test::RunSeconds(*app, 0.3f);
  EXPECT_FALSE(sound->RollingAudioSource->isPlaying());
  EXPECT_EQ(Voices(), 1);
  neon_test::RunSeconds(*app, 0.6f);
  EXPECT_EQ(world().scenes().activeScene().name, "NeonMaze_Scene_3");
  EXPECT_NEAR(glm::length(Position() - stopped), 0.0f, 1e-3f);
  EXPECT_EQ(Voices(), 1);
  EXPECT_FALSE(GameContsants::Store().HasKey("PreviousNeonMaze"));
  // Loaded straight away, on the frame after the change: the shell's loading screen
  // never comes up.
  engine::GameObject* loading = world().FindIncludingInactive("Overlay/LoadingScreen");
  ASSERT_NE(loading, nullptr);
  for (int k = 0; k < 12; ++k) {
    app->Frame(engine::App::kScriptFrame);
    EXPECT_FALSE(loading->activeInHierarchy()) << "frame " << k;
  }
  const std::string next = world().scenes().activeScene().name;
  EXPECT_NE(next, "NeonMaze_Scene_3");
  EXPECT_EQ(next.rfind("NeonMaze_Scene_", 0), 0u) << next;
  EXPECT_EQ(GameContsants::Store().GetInt("PreviousNeonMaze"), 3);
  EXPECT_NE(engine::LogRecent().find("Scene number selected " + next.substr(15)), std::string::npos);
}

TEST(MoveNeonMazeBallStatic, MazeNumberIsEveryDigitOfTheName) {
  const std::pair<const char*, int> cases[] = {{"NeonMaze_Scene_1", 1},     {"NeonMaze_Scene_4", 4},
                                               {"NeonMaze_Scene_5", 5},     {"a1b2c3", 123},
                                               {"Main_SelectionScreen", 0}, {"", 0},
                                               {"Scene_12345678901", 0}};
  for (auto [name, number] : cases) EXPECT_EQ(MoveNeonMazeBall::GetMazeSceneNumber(name), number) << name;
}

TEST(NextMaze, FromMazeThreeEachOtherMazeIsEquallyLikely) {
  auto app = neon_test::MakeApp(77);
  ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_3"));
  auto* ball = app->world().FindObjectOfType<MoveNeonMazeBall>();
  ASSERT_NE(ball, nullptr);
  constexpr int kDraws = 2000;
  std::array<int, 6> seen{};
  for (int k = 0; k < kDraws; ++k) {
    ball->shuffled = false;
    ball->ChangeMaze();
    ASSERT_TRUE(ball->shuffled);
    ASSERT_GE(ball->nextMaze(), 1);
    ASSERT_LE(ball->nextMaze(), 5);
    ++seen[size_t(ball->nextMaze())];
  }
  EXPECT_EQ(seen[3], 0);
  // 500 expected each; 100 is five standard deviations.
  for (int m : {1, 2, 4, 5}) EXPECT_NEAR(seen[size_t(m)], kDraws / 4, 100) << "maze " << m;
  EXPECT_EQ(GameContsants::Store().GetInt("PreviousNeonMaze"), 3);
  // The last draw is what loads.
  const int last = ball->nextMaze();
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(app->world().scenes().activeScene().name, "NeonMaze_Scene_" + std::to_string(last));
}

TEST(NextMaze, ASecondChangeLoadsTheSameDrawnMaze) {
  auto app = neon_test::MakeApp(78);
  ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_1"));
  auto* ball = app->world().FindObjectOfType<MoveNeonMazeBall>();
  ASSERT_NE(ball, nullptr);
  ball->ChangeMaze();
  const int first = ball->nextMaze();
  ball->ChangeMaze();  // shuffled already: no new draw, and never "maze 1" by default
  EXPECT_EQ(ball->nextMaze(), first);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_EQ(app->world().scenes().activeScene().name, "NeonMaze_Scene_" + std::to_string(first));
}

// The tutorial hint with the shell's controller: shown once the loading screen is gone,
// for 8 s, not on mazes reached through the goal, and again after going back.
TEST(TutorialHint, ShowsOncePerVisitForEightSeconds) {
  auto app = neon_test::MakeApp(31);
  ASSERT_TRUE(GameManager::instance);
  GameContsants::SetMazeTut(0);
  GameManager::instance->startPlaying = false;
  ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_2"));
  auto hintOf = [&](MoveNeonMazeBall*& ball) {
    ball = app->world().FindObjectOfType<MoveNeonMazeBall>();
    return ball && ball->tiltObj ? ball->tiltObj->parent() : nullptr;
  };
  MoveNeonMazeBall* ball = nullptr;
  engine::GameObject* hint = hintOf(ball);
  ASSERT_NE(hint, nullptr);
  // Loading screen still up: hidden.
  neon_test::RunSeconds(*app, 0.5f);
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_EQ(GameContsants::GetMazeTut(), 0);
  GameManager::instance->startPlaying = true;
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(hint->activeSelf());
  EXPECT_TRUE(ball->tiltObj->activeInHierarchy());
  EXPECT_EQ(GameContsants::GetMazeTut(), 1);
  ASSERT_TRUE(ball->tiltAnim);
  EXPECT_TRUE(ball->tiltAnim->isPlaying());
  neon_test::RunSeconds(*app, 7.8f);
  EXPECT_TRUE(ball->tiltObj->activeInHierarchy());
  neon_test::RunSeconds(*app, 0.4f);
  EXPECT_FALSE(ball->tiltObj->activeInHierarchy());
  EXPECT_TRUE(hint->activeSelf());  // the parent stays: not shown again in this scene

  // The next maze through the goal: "MazeTutorial" is 1, no hint.
  ball->ChangeMaze();
  app->Frames(2);
  hint = hintOf(ball);
  ASSERT_NE(hint, nullptr);
  neon_test::RunSeconds(*app, 1.0f);
  EXPECT_FALSE(hint->activeSelf());

  // Back to the selection screen resets the key; the next visit shows the hint again.
  engine::GameObject* back = app->world().FindIncludingInactive("backBtn");
  ASSERT_NE(back, nullptr);
  auto* handler = back->GetComponent<ButtonClickScript>();
  ASSERT_NE(handler, nullptr);
  handler->onBackBtnClick();
  EXPECT_EQ(GameContsants::GetMazeTut(), 0);
  app->Frames(2);
  EXPECT_EQ(app->world().scenes().activeScene().name, "Main_SelectionScreen");
  ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_5"));
  GameManager::instance->startPlaying = true;
  hint = hintOf(ball);
  ASSERT_NE(hint, nullptr);
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(hint->activeSelf());
}

TEST(BadMazeScenes, MissingSpotsSoundsOrTemplatesAreLoggedNotFatal) {
  auto app = neon_test::MakeApp(41);
  engine::World& world = app->world();
  struct BadScene {
    const char* json;
    const char* logged;
  };
  const BadScene scenes[] = {
      {R"({"objects": [{"name": "BallsParent"}, {"name": "EndGoalParent"},
          {"name": "Set", "components": [{"type": "SetNeonMazeElements", "BallsParent": "@BallsParent",
           "EndGoalParent": "@EndGoalParent", "ballPrefab": "template:NeonMaze_Ball",
           "endGoalPrefab": "template:NeonMaze_EndGoal"}]}]})",
       "0 start spots and 0 goal spots"},
      {R"({"objects": [{"name": "Set", "components": [{"type": "SetNeonMazeElements"}]}]})", "is missing"},
      {R"({"objects": [{"name": "BallsParent", "children": [{"name": "a", "position": [0, 0.3, 0]},
            {"name": "b", "position": [0, 0.3, 2]}]},
          {"name": "EndGoalParent", "children": [{"name": "g", "position": [0, 0.3, -3]}]},
          {"name": "Floor", "position": [0, -0.1, 0], "scale": [20, 0.2, 20], "components": [{"type": "BoxCollider"}]},
          {"name": "Set", "components": [{"type": "SetNeonMazeElements", "BallsParent": "@BallsParent",
           "EndGoalParent": "@EndGoalParent", "ballPrefab": "template:NeonMaze_Ball",
           "endGoalPrefab": "template:NeonMaze_EndGoal"}]},
          {"name": "Sound", "components": [{"type": "NeonMaze::Sound"}]}]})",
       "no audio source on an object named 'RollingSoundSource'"},
  };
  for (const BadScene& s : scenes) {
    engine::LogClearRecent();
    ASSERT_TRUE(world.scenes().LoadSceneFromText("NeonMaze_Scene_4", s.json));
    app->scripted().Tilt(engine::Vec3(0.3f, 0.3f, -0.9f));
    neon_test::RunSeconds(*app, 1.0f);
    EXPECT_NE(engine::LogRecent(200).find(s.logged), std::string::npos) << engine::LogRecent(10);
  }
  // The last one placed a ball on the paired spot (index 0) and it rolls without sounds.
  auto* set = world.FindObjectOfType<SetNeonMazeElements>();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->spotIndex(), 0);
  ASSERT_NE(set->ball(), nullptr);
  EXPECT_GT(set->ball()->transform().position().z, 1.0f);
}

TEST(BadMazeScenes, ABallThatFallsOutGoesBackToItsStart) {
  auto app = neon_test::MakeApp(42);
  // No floor at all: the ball falls and is put back on its spot again and again.
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("NeonMaze_Scene_1", R"({"objects": [
      {"name": "BallsParent", "children": [{"name": "a", "position": [1, 0.3, 2]}]},
      {"name": "EndGoalParent", "children": [{"name": "g", "position": [0, 0.3, -3]}]},
      {"name": "Set", "components": [{"type": "SetNeonMazeElements", "BallsParent": "@BallsParent",
       "EndGoalParent": "@EndGoalParent", "ballPrefab": "template:NeonMaze_Ball",
       "endGoalPrefab": "template:NeonMaze_EndGoal"}]}]})"));
  app->Frames(2);
  auto* ball = app->world().FindObjectOfType<MoveNeonMazeBall>();
  ASSERT_NE(ball, nullptr);
  for (int k = 0; k < 240; ++k) {
    app->Frame(engine::App::kScriptFrame);
    ASSERT_GT(ball->transform().position().y, 0.3f + MoveNeonMazeBall::kFallOutDepth - 1.0f);
  }
  EXPECT_NE(engine::LogRecent(200).find("back to its start spot"), std::string::npos);
}

}  // namespace
