// ThrowBall: the paint ball. It rests on its spot in front of the wall; a press anywhere
// on the screen and a swipe throw it when the finger is lifted: sideways and upwards by
// where the finger was lifted relative to the ball on screen (throwForceInXandY per
// pixel), forwards by how quick the swipe was (throwForceInZ over the swipe's seconds),
// as an acceleration over one physics step.
//
// A ball that meets the wall ("PaintCanvas") bursts with a loud splash and leaves a
// splat of its colour (SplatHandler::MakeSplash); one that meets any other boundary
// ("Collider") bursts with a quiet splash and leaves nothing. A burst ball is hidden and
// shown again on its spot 1 s later with a new colour (a random one of the splat
// manager's list, or the palette's colour with random colouring off). Whatever happens,
// 1.5 s after every throw the ball is put back on its spot. While the palette is open
// (isUIOpen) presses and releases are ignored.
//
// Timeline of one throw (game time):  press -> release = throw (t 0) -> contact (t c):
// hidden at once -> t c + 1: shown on the spot, new colour; and t 1.5: back on the spot
// in whatever state. The two timed steps are kept in small fixed lists (no allocation
// per throw) and run in the frame they fall due.
//
// Scene fields: throwForceInXandY, throwForceInZ (its sign says which way is "towards
// the wall" for the scene's camera), randomColor, CameraObj, splashManagerScript.
#pragma once
#include <array>
#include <string>

#include "engine/core/Object.h"

namespace engine {
class Rigidbody;
class SphereCollider;
class MeshRenderer;
}  // namespace engine

namespace PaintBall {

class SplatHandler;

class ThrowBall final : public engine::Component {
  ENGINE_COMPONENT(ThrowBall)

 public:
  float throwForceInXandY = 1.0f;
  float throwForceInZ = 50.0f;
  engine::Ref<engine::Rigidbody> rb;
  bool ballthrown = false;
  bool randomColor = true;
  engine::Vec3 sphereInitialPos{0.0f};
  engine::Vec2 startPos{0.0f};
  engine::Vec2 tempEndPos{0.0f};
  engine::Vec2 endPos{0.0f};
  engine::Vec2 direction{0.0f};
  float touchTimeStart = 0.0f;
  float touchTimeFinish = 0.0f;
  float timeInterval = 0.0f;
  engine::Ref<engine::GameObject> CameraObj;
  bool ballGotHit = false;
  engine::Ref<SplatHandler> splashManagerScript;
  bool isUIOpen = false;
  bool isOnPoint = false;

  // The camera's place: a banner on screen moves it 1.1 units further along z.
  static constexpr engine::Vec3 kCameraWithoutBanner{0.0f, 4.33f, 13.65f};
  static constexpr engine::Vec3 kCameraWithBanner{0.0f, 4.33f, 14.75f};
  static engine::Vec3 CameraPositionFor(const std::string& bannerLoaded);

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Whether the press of this frame is a new touch over a UI element (with no touches:
  // the primary pointer going down over one).
  bool UIClickOrNot();
  // Palette opening: the ball freezes where it is, its collider off.
  void DisableBallTouch();
  // Palette closing: the collider on again (the ball stays kinematic).
  void EnableBallTouch();
  void SetUiOpen(bool isOrNot) { isUIOpen = isOrNot; }

  // The timed steps, started by a throw and by a contact.
  void checkIfBallGoesOut();
  void respawnAfterWaiting();

  // The ball's "_BaseColor".
  engine::Color BallColor() const;
  void SetBallColor(const engine::Color& c);
  bool isShown() const;
  int pendingSteps() const { return returnsPending_ + respawnsPending_; }

 private:
  static constexpr int kMaxPending = 8;
  void Press();
  void Release();
  void RunDueSteps();
  void BackOnSpot();        // the 1.5 s step
  void ShowWithNewColor();  // the 1 s step after a burst
  engine::SphereCollider* Collider() const;
  engine::MeshRenderer* Renderer() const;

  std::array<double, kMaxPending> returnsDue_{};
  std::array<double, kMaxPending> respawnsDue_{};
  int returnsPending_ = 0;
  int respawnsPending_ = 0;
};

}  // namespace PaintBall
