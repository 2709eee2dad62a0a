// MoveNeonMazeBall: the tilt-steered ball of a maze scene.
//
// Every frame the device acceleration a (in g, device axes) sets the ball's horizontal
// velocity with no smoothing: tilt = 10 x (a turned +90 degrees about x) =
// (10 ax, -10 az, 10 ay), velocity = (-tilt.z, vy, tilt.x). With the maze camera looking
// straight down (world +z to the screen's right, -x to its top) the ball rolls towards
// whichever edge of the phone is lowered.
//
// Per physics step: the ball counts as moving when it moved more than 0.01 since the
// last step; the rolling loop plays while it moves faster than 2 units/s. A new contact
// with a "NeonMazeWall" knocks once; touching the "NeonMazeEndGoal" stops the ball,
// plays the victory sound once and, 1 s later, loads one of the four other mazes
// (stored "PreviousNeonMaze": the number of the maze left).
//
// The tutorial hint (the parent of `tiltObj`) shows once the loading screen has gone
// and "MazeTutorial" is 0, for 8 s; the back button sets the key to 0 again.
//
// Bad input: a non-finite acceleration counts as lying flat and a huge one is clamped
// to kMaxTiltG (both logged once per streak); a ball that leaves the maze (falls below
// the floor) is put back on its start spot.
//
// Scene fields: tiltObj ("@Path"), tiltAnim ("@Path#Animation"), nameOfNeonMazeScenes.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class Rigidbody;
class Animation;
}  // namespace engine

namespace NeonMaze {

class MoveNeonMazeBall final : public engine::Component {
  ENGINE_COMPONENT(MoveNeonMazeBall)

 public:
  static constexpr float kTiltScale = 10.0f;      // units/s per g
  static constexpr float kMovedDistance = 0.01f;  // per physics step
  static constexpr float kRollingSpeed = 2.0f;    // units/s
  static constexpr float kWallKnockVolume = 0.65f;
  static constexpr float kVictoryVolume = 0.8f;
  static constexpr float kHintSeconds = 8.0f;
  static constexpr float kChangeMazeDelay = 1.0f;
  // Largest horizontal acceleration taken (g): a shaken phone reads more, but a ball
  // faster than this could pass through a wall in one physics step.
  static constexpr float kMaxTiltG = 1.0f;
  static constexpr float kFallOutDepth = -2.0f;  // below the floor: out of the maze
  static constexpr float kHintOffset = 1.9f;     // hint beside the ball, towards the middle
  static constexpr float kHintHeight = 1.4f;     // and above the walls

  engine::Ref<engine::Rigidbody> rb;
  engine::Vec3 tilt{0.0f};
  engine::Ref<engine::GameObject> tiltObj;
  engine::Ref<engine::Animation> tiltAnim;
  bool shuffled = false;
  std::vector<std::string> nameOfNeonMazeScenes{"NeonMaze_Scene_1", "NeonMaze_Scene_2", "NeonMaze_Scene_3",
                                                "NeonMaze_Scene_4", "NeonMaze_Scene_5"};
  bool isBallMoving = false;
  engine::Vec3 priorFrameTransform{0.0f};
  bool victorySoundPlayed = false;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // The number formed by every decimal digit of the name, in order; 0 when there is
  // none (or too many to be a maze number).
  static int GetMazeSceneNumber(std::string_view sceneName);
  // Draws the next maze (never the current one) and loads it at once.
  void ChangeMaze();
  // Waits t seconds of game time, then calls action once.
  engine::Routine waitAfterSoundAndChangeMaze(float t, std::function<void()> action);
  void TutObjectDisable();
  void AccelerometerMovement();

  // The maze drawn by ChangeMaze (0 before the first draw).
  int nextMaze() const { return nextMaze_; }

 private:
  engine::Vec3 SafeAcceleration();
  void PlaceHint();
  void PutBackOnStart();

  engine::Vec3 startSpot_{0.0f};
  int nextMaze_ = 0;
  bool goalReached_ = false;
  bool badTiltLogged_ = false;
};

}  // namespace NeonMaze
