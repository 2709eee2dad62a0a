/*
 * Steers a rigid body from the device's tilt and handles what follows from its motion: sounds, a
 * hint, the goal and the change of scene. Update turns the acceleration into a velocity each
 * frame, while FixedUpdate measures the distance really covered since the last physics step.
 * OnCollisionEnter makes the body kinematic at the goal, which also ends the steering, and starts
 * the delayed routine that calls ChangeMaze. Start has to run before the first FixedUpdate,
 * because the fall-out test and the put-back both use the spot it records.
 */
#include "toys/neon_maze/MoveNeonMazeBall.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/storage/SettingsStore.h"
#include "shell/GameContsants.h"
#include "toys/neon_maze/Sound.h"
#include "shell/ToyKit.h"

namespace NeonMaze {

using engine::Vec3;

namespace {
constexpr const char* kPreviousMazeKey = "PreviousNeonMaze";
// Mazes are numbered from 1, so maze n is entry n - 1 of nameOfNeonMazeScenes.
constexpr int kMazeCount = 5;
}  // namespace

ENGINE_REGISTER_COMPONENT(MoveNeonMazeBall);

void MoveNeonMazeBall::Visit(engine::FieldVisitor& v) {
  v.Field("tiltObj", tiltObj);
  v.Field("tiltAnim", tiltAnim);
  v.Field("nameOfNeonMazeScenes", nameOfNeonMazeScenes);
}

void MoveNeonMazeBall::Dump(engine::DumpSink& sink) const {
  sink.Set("tilt", std::vector<double>{tilt.x, tilt.y, tilt.z});
  sink.Set("isBallMoving", isBallMoving);
  sink.Set("victorySoundPlayed", victorySoundPlayed);
  sink.Set("shuffled", shuffled);
}

void MoveNeonMazeBall::Awake() {
  // The hint's animation runs from the start; its object is still hidden.
  if (engine::Animation* anim = tiltAnim.get()) anim->Play();
}

void MoveNeonMazeBall::Start() {
  rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (!rb) engine::LogWarning("NeonMaze: the ball '", gameObject()->Path(), "' has no Rigidbody; it cannot roll");
  victorySoundPlayed = false;
  isBallMoving = false;
  // Taken here so that the first physics step measures from the ball's real place and not from the
  // origin.
  priorFrameTransform = transform().position();
  startSpot_ = priorFrameTransform;
  PlaceHint();
}

void MoveNeonMazeBall::PlaceHint() {
  // The hint rides with the ball, on the side towards the middle of the picture, so that
  // a ball starting in a corner keeps its hint on the screen.
  engine::GameObject* hint = tiltObj ? tiltObj->parent() : nullptr;
  engine::Camera* cam = engine::Camera::main(world());
  // When tiltObj hangs directly under the ball, its parent is the ball itself, and placing the
  // "hint" would move the ball.
  if (!hint || !cam || hint == gameObject()) return;
  const Vec3 ball = transform().position();
  const Vec3 eye = cam->transform().position();
  const Vec3 look = cam->transform().forward();
  // A nearly level view axis would make the division below blow up.
  if (std::abs(look.y) < 1e-3f) return;
  // With the eye at height 10, the ball at 0.3 and look.y = -1, the factor is 9.7: the point 9.7
  // units along the axis.
  const Vec3 middle = eye + look * ((ball.y - eye.y) / look.y);  // the view axis at ball height
  Vec3 toMiddle = middle - ball;
  toMiddle.y = 0.0f;
  const float d = glm::length(toMiddle);
  // A ball at the middle has no direction towards it, so the hint goes towards the bottom of the
  // picture instead.
  const Vec3 dir = d > 1e-3f ? toMiddle / d : -cam->transform().up();
  // A ball 5 units from the middle gets the full offset of 1.9; one only 1 unit away gets 1.5, so
  // the hint passes the middle by half a unit at most.
  hint->transform().SetPosition(ball + dir * std::min(kHintOffset, d + 0.5f) + Vec3(0.0f, kHintHeight, 0.0f));
}

void MoveNeonMazeBall::Update() {
  engine::GameObject* hint = tiltObj ? tiltObj->parent() : nullptr;
  if (hint && !hint->activeSelf() && toykit::StartPlaying() && GameContsants::GetMazeTut() == 0) {
    GameContsants::SetMazeTut(1);
    hint->SetActive(true);
    Invoke(
        "TutObjectDisable", [this] { TutObjectDisable(); }, kHintSeconds);
  }
  AccelerometerMovement();
}

// Hides tiltObj but leaves its parent active, and that active parent keeps Update from starting
// the hint again.
void MoveNeonMazeBall::TutObjectDisable() {
  if (engine::GameObject* g = tiltObj.get()) g->SetActive(false);
}

Vec3 MoveNeonMazeBall::SafeAcceleration() {
  Vec3 a = world().input().acceleration();
  if (!engine::IsFinite(a)) {
    if (!badTiltLogged_) engine::LogWarning("NeonMaze: the acceleration reading is not a number; the ball holds still");
    badTiltLogged_ = true;
    return Vec3(0.0f, 0.0f, -1.0f);
  }
  // Only the screen-plane part steers; clamp its length (in double: 1e30 squared fits),
  // leaving readings of about 1 g (a phone held upright) as they are.
  const double planar = std::hypot(static_cast<double>(a.x), static_cast<double>(a.y));
  // The 0.1 % margin lets rounding around 1 g pass without a clamp or a warning. A reading of (3,
  // 4) has length 5, so k = 0.2 gives (0.6, 0.8): the same direction at 1 g.
  if (planar > kMaxTiltG * 1.001) {
    if (!badTiltLogged_) engine::LogWarning("NeonMaze: acceleration ", planar, " g is clamped to ", kMaxTiltG, " g");
    badTiltLogged_ = true;
    const double k = kMaxTiltG / planar;
    a.x = static_cast<float>(a.x * k);
    a.y = static_cast<float>(a.y * k);
    a.z = std::clamp(a.z, -kMaxTiltG, kMaxTiltG);
    return a;
  }
  badTiltLogged_ = false;
  return a;
}

// Lowering the right edge with a = (0.5, 0, -0.8) gives tilt (5, 8, 0) and a velocity of 5 along
// +z. The body's own vertical speed is kept so that it can still fall. The tilt is updated even
// when no body can take it.
void MoveNeonMazeBall::AccelerometerMovement() {
  Vec3 a = SafeAcceleration();
  // a turned +90 degrees about x: (x, y, z) -> (x, -z, y).
  tilt = kTiltScale * Vec3(a.x, -a.z, a.y);
  engine::Rigidbody* body = rb.get();
  if (!body || body->isKinematic()) return;
  body->SetVelocity(Vec3(-tilt.z, body->velocity().y, tilt.x));
}

// Logs the position of the last good step, since the current one may not be finite. The velocity
// is cleared so that the fall does not go on from the start spot, and the prior position is reset
// so that the jump back does not count as rolling.
void MoveNeonMazeBall::PutBackOnStart() {
  engine::LogWarning("NeonMaze: the ball left the maze at (", priorFrameTransform.x, ", ", priorFrameTransform.y, ", ",
                     priorFrameTransform.z, "); back to its start spot");
  transform().SetPosition(startSpot_);
  if (engine::Rigidbody* body = rb.get()) body->SetVelocity(Vec3(0.0f));
  priorFrameTransform = startSpot_;
}

void MoveNeonMazeBall::FixedUpdate() {
  Vec3 p = transform().position();
  // kFallOutDepth is negative, so it is added: a start height of 0.3 puts the limit at -1.7. The
  // finite test is needed because a NaN height would pass the comparison.
  if (!engine::IsFinite(p) || p.y < startSpot_.y + kFallOutDepth) {
    PutBackOnStart();
    return;
  }
  float d = glm::length(p - priorFrameTransform);
  isBallMoving = d > kMovedDistance;
  priorFrameTransform = p;

  engine::Rigidbody* body = rb.get();
  float s = body ? glm::length(body->velocity()) : 0.0f;
  Sound* sound = Sound::soundInstance.get();
  engine::AudioSource* rolling = sound ? sound->RollingAudioSource.get() : nullptr;
  if (!rolling) return;
  if (s > kRollingSpeed) {
    // Speed alone is not enough: Update keeps setting a velocity on a ball held by a wall, so the
    // loop also needs real movement and stops without it.
    if (isBallMoving && !rolling->isPlaying()) sound->PlayLoop(sound->rollingBall, rolling);
    if (!isBallMoving) rolling->Stop();
  } else if (rolling->isPlaying()) {
    rolling->Stop();
  }
}

void MoveNeonMazeBall::OnCollisionEnter(const engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject;
  if (!other) return;
  Sound* sound = Sound::soundInstance.get();
  if (other->CompareTag("NeonMazeWall")) {
    if (sound) sound->PlayOnce(sound->touchWall, sound->OtherAudioSource.get(), kWallKnockVolume);
    return;
  }
  if (!other->CompareTag("NeonMazeEndGoal")) return;
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(true);
  if (!victorySoundPlayed && sound)
    sound->PlayOnce(sound->neonMazeVictory, sound->OtherAudioSource.get(), kVictoryVolume);
  victorySoundPlayed = true;
  // One change per ball: a second goal contact must not load a second maze.
  if (goalReached_) return;
  goalReached_ = true;
  StartRoutine(waitAfterSoundAndChangeMaze(kChangeMazeDelay, [this] { ChangeMaze(); }));
}

// The action is taken by value so that it lives in the coroutine's own frame; a reference to the
// caller's temporary would dangle after the wait.
engine::Routine MoveNeonMazeBall::waitAfterSoundAndChangeMaze(float t, std::function<void()> action) {
  co_await engine::WaitForSeconds{t};
  if (action) action();
}

int MoveNeonMazeBall::GetMazeSceneNumber(std::string_view sceneName) {
  int value = 0;
  int digits = 0;
  for (char ch : sceneName) {
    if (ch < '0' || ch > '9') continue;
    // Nine digits reach at most 999999999, which fits an int; a tenth could overflow. Digits are
    // joined across the name, so "2_Scene_4" would give 24.
    if (++digits > 9) {
      engine::LogWarning("NeonMaze: scene name '", sceneName, "' holds too many digits to be a maze number");
      return 0;
    }
    value = value * 10 + (ch - '0');
  }
  return value;
}

void MoveNeonMazeBall::ChangeMaze() {
  const int c = GetMazeSceneNumber(world().scenes().activeScene().name);
  if (c < 1 || c > kMazeCount)
    engine::LogWarning("NeonMaze: the active scene '", world().scenes().activeScene().name,
                       "' is not a maze scene; any maze may follow");
  int n = nextMaze_ > 0 ? nextMaze_ : 1;
  engine::SettingsStore& store = GameContsants::Store();
  // The upper bound of Range is excluded, so the draw is 1 to 5. From maze 2 a drawn 2 is refused
  // and the other four stay equally likely. Once shuffled is set, a later call skips the draw and
  // loads nextMaze_ again.
  while (!shuffled) {
    n = world().random().Range(1, kMazeCount + 1);
    if (n != c) {
      if (c >= 1 && c <= kMazeCount) store.SetInt(kPreviousMazeKey, c);
      shuffled = true;
    } else if (store.HasKey(kPreviousMazeKey)) {
      engine::LogDebug("repeating");
    }
  }
  nextMaze_ = n;
  engine::LogDebug("Scene number selected ", n);
  if (static_cast<size_t>(n - 1) >= nameOfNeonMazeScenes.size()) {
    engine::LogWarning("NeonMaze: nameOfNeonMazeScenes has no entry ", n - 1, "; staying in this maze");
    return;
  }
  world().scenes().LoadScene(nameOfNeonMazeScenes[static_cast<size_t>(n - 1)]);
}

}  // namespace NeonMaze
