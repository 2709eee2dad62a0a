/*
 * Update runs one chain per frame: sample the acceleration, bound it, pass it through Turn, store
 * it in `tilt`, then push the body that OnEnable looked up. Without a body the chain still runs up
 * to `tilt`, so Dump keeps showing the current direction.
 */
#include "toys/rolling_balls/Accelerometer.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

namespace CommonScripts {

ENGINE_REGISTER_COMPONENT(Accelerometer);

using engine::Vec3;

void Accelerometer::Visit(engine::FieldVisitor& v) {
  v.Field("speedOfBall", speedOfBall);
  v.Field("isFlat", isFlat);
}

void Accelerometer::Dump(engine::DumpSink& sink) const {
  sink.Set("tilt", std::vector<double>{tilt.x, tilt.y, tilt.z});
}

void Accelerometer::OnEnable() {
  if (!rb) rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (!rb) engine::LogWarning("Accelerometer '", gameObject()->Path(), "': no Rigidbody; the ball cannot roll");
}

Vec3 Accelerometer::Turn(const Vec3& reading, bool flat) {
  return flat ? Vec3(reading.x, -reading.z, reading.y) : reading;
}

void Accelerometer::Update() {
  Vec3 reading = world().input().acceleration();
  const bool finite = engine::IsFinite(reading);
  const float length = finite ? glm::length(reading) : 0.0f;
  // A non-finite reading has its length set to 0, so the division below happens only for lengths
  // above kMaxReading. (0, 0, -6) is halved to (0, 0, -3).
  if (!finite || length > kMaxReading) {
    if (!reportedBadReading_)
      engine::LogWarning("Accelerometer '", gameObject()->Path(), "': tilt reading ",
                         finite ? "too strong; shortened" : "not a number; taken as lying flat");
    reportedBadReading_ = true;
    // When flat, (0, 0, -1) turns into (0, 1, 0), which has no sideways push.
    reading = finite ? reading * (kMaxReading / length) : Vec3(0.0f, 0.0f, -1.0f);
  } else {
    reportedBadReading_ = false;
  }
  tilt = Turn(reading, isFlat);
  if (engine::Rigidbody* body = rb.get()) body->AddForce(tilt * speedOfBall * world().time().deltaTime);
}

}  // namespace CommonScripts
