/*
 * Moves one fish between random targets and lets triggers and contacts disturb that course. Each
 * Update first ends the pauses that are due, then either picks a new target, if the fish has
 * arrived, or turns and swims one step. The physics handlers move nothing themselves: they swap
 * the two stored targets and change _speed, and the next Update acts on it. Normal speed is read
 * from the pond manager each time it is restored.
 */
#include "toys/fish_pond/FishScript.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "toys/fish_pond/GameManager.h"
#include "toys/fish_pond/WaterScript.h"

ENGINE_REGISTER_COMPONENT(FishScript);

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kMinStep = 5.0f;  // successive targets lie farther apart than this
constexpr int kMaxDraws = 10000;  // then the rectangle's farthest corner (always far enough)

engine::Vec2 Flat(const engine::Vec3& p) { return engine::Vec2(p.x, p.y); }

engine::Quat AboutZ(float degrees) { return engine::AngleAxis(degrees, engine::Vec3(0, 0, 1)); }

}  // namespace

void FishScript::Start() {
  // The fish starts out already at its target, so the first Update finds it arrived and picks a
  // real one.
  _targetPosition = Flat(transform().localPosition());
  _speed = PondSpeed();
  engine::Ref<FishScript> self(this);
  // The event is static and not tied to this fish's lifetime, so the handler holds a Ref and
  // checks it instead of using a bare this.
  rippleToken_ = WaterScript::OnDestroy.Add([self] {
    if (FishScript* f = self.get()) f->SetRippleTriggerOff();
  });
  pauseEnds_.reserve(4);
}

void FishScript::OnDestroy() {
  if (rippleToken_) WaterScript::OnDestroy.Remove(rippleToken_);
  rippleToken_ = 0;
}

float FishScript::PondSpeed() const {
  if (const FishPond::GameManager* pond = FishPond::GameManager::Instance()) return pond->Speed();
  return _speed;
}

void FishScript::SetNewTarget() {
  const FishPond::GameManager* pond = FishPond::GameManager::Instance();
  if (!pond) {
    if (!warnedNoPond_)
      engine::LogError("FishScript '", gameObject()->Path(),
                       "': no FishPond::GameManager in the scene; the fish waits");
    warnedNoPond_ = true;
    return;
  }
  approved = false;
  engine::Random& rnd = world().random();
  engine::Vec2 candidate(0.0f);
  bool found = false;
  for (int draw = 0; draw < kMaxDraws && !found; ++draw) {
    candidate = engine::Vec2(rnd.Range(pond->MinX(), pond->MaxX()), rnd.Range(pond->MinY(), pond->MaxY()));
    found = glm::distance(candidate, _targetPosition) > kMinStep;
  }
  // The distance is measured from the old target, not from the fish. The farthest corner is at
  // least half the diagonal away from any point, and the manager keeps the diagonal above 10: a 6
  // x 10 rectangle gives at least 5.83.
  if (!found) {  // only when the old target lies (nearly) where nothing is far enough
    candidate.x = std::fabs(_targetPosition.x - pond->MinX()) > std::fabs(_targetPosition.x - pond->MaxX())
                      ? pond->MinX()
                      : pond->MaxX();
    candidate.y = std::fabs(_targetPosition.y - pond->MinY()) > std::fabs(_targetPosition.y - pond->MaxY())
                      ? pond->MinY()
                      : pond->MaxY();
  }
  approved = true;
  _previousTarget = _targetPosition;
  _targetPosition = candidate;
  const engine::Vec2 pos = Flat(transform().localPosition());
  const float heading = std::atan2(_targetPosition.y - pos.y, _targetPosition.x - pos.x) * kRadToDeg;
  transform().SetLocalRotation(AboutZ((heading - 90.0f) * 0.5f));
}

void FishScript::UpdateTheVelocity() {
  const float dt = world().time().deltaTime;
  const engine::Vec3 local = transform().localPosition();
  const engine::Vec2 pos = Flat(local);
  const float heading = std::atan2(_targetPosition.y - pos.y, _targetPosition.x - pos.x) * kRadToDeg;
  const float turn = std::min(1.0f, 2.5f * dt);
  // atan2 measures from +x while the model faces +y, hence the 90: a target straight above has
  // heading 90 and needs no rotation. The turn share is capped at 1, reached at a dt of 0.4 s, so
  // a long frame can't turn the fish past its heading.
  transform().SetLocalRotation(glm::slerp(transform().localRotation(), AboutZ(heading - 90.0f), turn));
  const engine::Vec2 to = _targetPosition - pos;
  const float d = glm::length(to);
  const float step = _speed * dt;
  // Lands exactly on the target when it is within one step, which prevents overshooting and a
  // division by zero.
  const engine::Vec2 next = d <= step || d <= 0.0f ? _targetPosition : pos + to * (step / d);
  transform().SetLocalPosition(engine::Vec3(next.x, next.y, 0.0f));
}

void FishScript::Update() {
  // Pauses that have run their 0.8 s give the pond speed back (as a finished routine would).
  const double now = world().time().time;
  // Every pause has the same length, so the ends are queued in time order and checking the front
  // is enough.
  while (!pauseEnds_.empty() && now >= pauseEnds_.front()) {
    pauseEnds_.erase(pauseEnds_.begin());
    _speed = PondSpeed();
  }
  if (glm::distance(_targetPosition, Flat(transform().localPosition())) < 0.05f) {
    SetNewTarget();
    return;
  }
  UpdateTheVelocity();
}

void FishScript::SwapTargets() { std::swap(_targetPosition, _previousTarget); }

void FishScript::RevertToNormalSpeed() { pauseEnds_.push_back(world().time().time + kPauseSeconds); }

void FishScript::SetRippleTriggerOff() {
  // Runs for every subscribed fish, startled or not, so it also lifts the slowdown of a "Respawn"
  // trigger. Pauses still queued stay and later set the pond speed again.
  _hitByTrigger = false;
  _speed = PondSpeed();
}

void FishScript::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject* obj = other.gameObject();
  if (obj->CompareTag("RippleTrigger") && !_hitByTrigger) {
    engine::LogDebug("Inside Trigger Enter");
    _hitByTrigger = true;
    SwapTargets();
    _speed = kStartledSpeed;
    RevertToNormalSpeed();
  }
  if (obj->CompareTag("Respawn")) {
    // Not guarded by _hitByTrigger: every entry swaps again, so a second one restores the earlier
    // course.
    SwapTargets();
    _speed = kEdgeSpeed;
  }
}

void FishScript::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.gameObject && collision.gameObject->CompareTag("Respawn")) SwapTargets();
}
