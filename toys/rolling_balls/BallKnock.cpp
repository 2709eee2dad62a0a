#include "toys/rolling_balls/BallKnock.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/Collision.h"
#include "toys/rolling_balls/SFXBase.h"

ENGINE_REGISTER_COMPONENT(BallKnock);

void BallKnock::Visit(engine::FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("minSpeed", minSpeed);
  v.Field("fullSpeed", fullSpeed);
}

float BallKnock::VolumeFor(float speed) const {
  if (!(speed >= minSpeed) || !(fullSpeed > 0.0f)) return 0.0f;
  return std::clamp(std::sqrt(speed / fullSpeed), 0.15f, 1.0f);
}

void BallKnock::OnCollisionEnter(const engine::Collision& collision) {
  // Rolling over the board is not a knock: only what the ball runs into across it.
  engine::Vec3 v = collision.relativeVelocity;
  if (collision.contactCount > 0) {
    const engine::Vec3 n = collision.GetContact(0).normal;
    if (std::abs(n.y) > 0.7f) return;  // the floor
    v = n * glm::dot(v, n);            // the part of the speed that goes into the wall
  }
  const float volume = VolumeFor(glm::length(v));
  const double now = world().time().time;
  if (volume <= 0.0f || (lastKnock_ >= 0.0 && now - lastKnock_ < kMinGap)) return;
  lastKnock_ = now;
  ++knocks_;
  if (CommonScripts::SFXBase* player = CommonScripts::SFXBase::Instance.get()) player->PlaySound(clip, volume);
}
