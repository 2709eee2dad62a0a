#include "toys/paint_ball/ThrowBall.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "toys/paint_ball/Sound.h"
#include "toys/paint_ball/SplatHandler.h"

namespace PaintBall {

ENGINE_REGISTER_COMPONENT(ThrowBall);

namespace {

constexpr float kRespawnDelay = 1.0f;     // a burst ball is back on its spot this much later
constexpr float kReturnDelay = 1.5f;      // every throw ends this long after the release
constexpr float kWallVolume = 0.8f;       // splash on the wall
constexpr float kBoundaryVolume = 0.25f;  // splash anywhere else

bool StartPlaying() {
  GameManager* gm = GameManager::instance.get();
  return gm && gm->startPlaying;
}

// Pushes a due time into a small fixed list; false when it is full.
template <size_t N>
bool PushDue(std::array<double, N>& list, int& count, double due) {
  if (count >= static_cast<int>(N)) return false;
  list[static_cast<size_t>(count++)] = due;
  return true;
}

// Takes the earliest due time that has come (the lists are short); false when none has.
template <size_t N>
bool PopDue(std::array<double, N>& list, int& count, double now) {
  int best = -1;
  for (int i = 0; i < count; ++i)
    if (list[static_cast<size_t>(i)] <= now &&
        (best < 0 || list[static_cast<size_t>(i)] < list[static_cast<size_t>(best)]))
      best = i;
  if (best < 0) return false;
  list[static_cast<size_t>(best)] = list[static_cast<size_t>(--count)];
  return true;
}

}  // namespace

engine::Vec3 ThrowBall::CameraPositionFor(const std::string& bannerLoaded) {
  return bannerLoaded == "false" ? kCameraWithoutBanner : kCameraWithBanner;
}

void ThrowBall::Visit(engine::FieldVisitor& v) {
  v.Field("throwForceInXandY", throwForceInXandY);
  v.Field("throwForceInZ", throwForceInZ);
  v.Field("randomColor", randomColor);
  v.Field("CameraObj", CameraObj);
  v.Field("splashManagerScript", splashManagerScript);
}

void ThrowBall::Dump(engine::DumpSink& sink) const {
  sink.Set("isOnPoint", isOnPoint);
  sink.Set("ballthrown", ballthrown);
  sink.Set("randomColor", randomColor);
  sink.Set("isUIOpen", isUIOpen);
}

void ThrowBall::Awake() {
  // The shell sets the listener from the sound setting once the toy is handed over.
  engine::AudioListener::SetVolume(0.0f);
  if (engine::GameObject* cam = CameraObj.get())
    cam->transform().SetPosition(CameraPositionFor(GameContsants::GetBannerLoaded()));
  else
    engine::LogWarning("ThrowBall '", gameObject()->Path(), "': field 'CameraObj' is missing; the camera stays put");
}

void ThrowBall::Start() {
  rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (!rb) engine::LogError("ThrowBall '", gameObject()->Path(), "': no Rigidbody; the ball cannot be thrown");
  if (!splashManagerScript) splashManagerScript = SplatHandler::instance;
  if (!splashManagerScript)
    engine::LogError("ThrowBall '", gameObject()->Path(), "': no SplatHandler; bursts leave no splat");
  if (!Collider())
    engine::LogWarning("ThrowBall '", gameObject()->Path(), "': no SphereCollider; the ball never bursts");
  sphereInitialPos = transform().position();
  isOnPoint = true;
  // The first ball is always a random colour, whatever randomColor says.
  if (SplatHandler* splats = splashManagerScript.get()) SetBallColor(splats->RandomColor(BallColor()));
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(true);
}

engine::SphereCollider* ThrowBall::Collider() const { return gameObject()->GetComponent<engine::SphereCollider>(); }
engine::MeshRenderer* ThrowBall::Renderer() const { return gameObject()->GetComponent<engine::MeshRenderer>(); }

engine::Color ThrowBall::BallColor() const {
  engine::MeshRenderer* r = Renderer();
  const engine::MaterialPtr m = r ? r->drawMaterial() : nullptr;
  return m ? m->GetColor("_BaseColor") : engine::Color(1.0f);
}

void ThrowBall::SetBallColor(const engine::Color& c) {
  if (engine::MeshRenderer* r = Renderer())
    if (engine::MaterialPtr m = r->material()) m->SetColor("_BaseColor", c);
}

bool ThrowBall::isShown() const {
  engine::MeshRenderer* r = Renderer();
  return r && r->enabled();
}

bool ThrowBall::UIClickOrNot() {
  engine::Input& input = world().input();
  if (input.touchCount() == 1) {
    const engine::Touch& touch = input.GetTouch(0);
    if (touch.phase != engine::TouchPhase::Began) return false;
    if (input.IsPointerOverUI(touch.fingerId) || input.pointerConsumed()) {
      engine::LogWrite(engine::LogLevel::Debug, "Pointer over UI");
      return true;
    }
    engine::LogWrite(engine::LogLevel::Debug, "Pointer not over UI");
    return false;
  }
  // A mouse has no touches: its press is asked of the UI the same way.
  if (input.touchCount() == 0 && input.GetMouseButtonDown(0))
    return input.IsPointerOverUI(-1) || input.pointerConsumed();
  return false;
}

void ThrowBall::Update() {
  engine::Input& input = world().input();
  if (input.GetMouseButtonDown(0) && isOnPoint && !UIClickOrNot() && !isUIOpen && StartPlaying()) Press();
  if (input.GetMouseButtonUp(0) && ballthrown && StartPlaying()) {
    const int pointer = input.touchCount() > 0 ? input.GetTouch(0).fingerId : -1;
    // A release while the palette is open throws nothing: the ball is frozen under it.
    if (!input.IsPointerOverUI(pointer) && !isUIOpen) Release();
  }
  RunDueSteps();
}

void ThrowBall::Press() {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return;
  const engine::Vec3 screen = cam->WorldToScreenPoint(transform().position());
  startPos = engine::Vec2(screen.x, screen.y);
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(false);
  ballthrown = true;
  touchTimeStart = static_cast<float>(world().time().time);
  tempEndPos = world().input().mousePosition();
}

void ThrowBall::Release() {
  endPos = world().input().mousePosition();
  // A tap that never moved (or a press and release in one frame): nothing is thrown.
  if (endPos == tempEndPos) return;
  isOnPoint = false;
  touchTimeFinish = static_cast<float>(world().time().time);
  timeInterval = touchTimeFinish - touchTimeStart;
  // A swipe lasts at least a frame; a clock that did not move (time scale 0) must not
  // divide by zero.
  if (!(timeInterval > 0.0f)) timeInterval = std::max(world().time().deltaTime, world().time().fixedDeltaTime);
  direction = startPos - endPos;
  if (glm::length(direction) > 1.0f) {
    if (engine::Rigidbody* body = rb.get()) {
      body->SetIsKinematic(false);
      body->AddForce(
          engine::Vec3(throwForceInXandY * direction.x, -throwForceInXandY * direction.y, throwForceInZ / timeInterval),
          engine::ForceMode::Acceleration);
    }
    ballthrown = false;
    checkIfBallGoesOut();
    if (Sound* sound = Sound::soundInstance.get()) sound->PlayThrow();
  } else {
    // Lifted on the ball's own spot on screen: there is no direction to throw in. Left
    // as it is, nothing would ever put the ball back; it stays on its spot, ready.
    isOnPoint = true;
  }
}

void ThrowBall::OnCollisionEnter(const engine::Collision& collision) {
  engine::GameObject* other = collision.gameObject;
  if (!other) return;
  Sound* sound = Sound::soundInstance.get();
  if (other->CompareTag("PaintCanvas")) {
    if (sound) sound->PlayOnce(sound->SplashSource.get(), kWallVolume, Sound::kRandomClip);
    ballGotHit = true;
    respawnAfterWaiting();
  }
  if (other->CompareTag("Collider")) {
    if (sound) sound->PlayOnce(sound->SplashSource.get(), kBoundaryVolume, Sound::kRandomClip);
    ballGotHit = false;
    respawnAfterWaiting();
  }
}

void ThrowBall::checkIfBallGoesOut() {
  if (!PushDue(returnsDue_, returnsPending_, world().time().time + kReturnDelay))
    engine::LogWarning("ThrowBall: too many throws in flight; this one is put back by an earlier one");
}

void ThrowBall::respawnAfterWaiting() {
  if (ballGotHit)
    if (SplatHandler* splats = splashManagerScript.get()) splats->MakeSplash(transform().position());
  if (engine::MeshRenderer* r = Renderer()) r->SetEnabled(false);
  if (engine::SphereCollider* c = Collider()) c->SetEnabled(false);
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(true);
  if (!PushDue(respawnsDue_, respawnsPending_, world().time().time + kRespawnDelay)) ShowWithNewColor();
}

void ThrowBall::RunDueSteps() {
  const double now = world().time().time;
  while (PopDue(respawnsDue_, respawnsPending_, now)) ShowWithNewColor();
  while (PopDue(returnsDue_, returnsPending_, now)) BackOnSpot();
}

void ThrowBall::ShowWithNewColor() {
  if (engine::MeshRenderer* r = Renderer()) r->SetEnabled(true);
  if (engine::SphereCollider* c = Collider()) c->SetEnabled(true);
  if (SplatHandler* splats = splashManagerScript.get())
    SetBallColor(randomColor ? splats->RandomColor(BallColor()) : splats->selectedColor);
  transform().SetPosition(sphereInitialPos);
  isOnPoint = true;
}

void ThrowBall::BackOnSpot() {
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(true);
  transform().SetPositionAndRotation(sphereInitialPos, engine::QuatIdentity());
  isOnPoint = true;
}

void ThrowBall::DisableBallTouch() {
  isUIOpen = false;
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(true);
  if (engine::SphereCollider* c = Collider()) c->SetEnabled(false);
}

void ThrowBall::EnableBallTouch() {
  if (engine::Rigidbody* body = rb.get()) body->SetIsKinematic(true);
  if (engine::SphereCollider* c = Collider()) c->SetEnabled(true);
}

}  // namespace PaintBall
