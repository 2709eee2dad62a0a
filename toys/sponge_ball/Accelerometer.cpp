/*
 * Start looks up the Rigidbody once, and each Update then reads the device vector, passes it
 * through Tilt and applies the result to that body.
 */
#include "toys/sponge_ball/Accelerometer.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"

namespace SpongeBall {

ENGINE_REGISTER_COMPONENT(Accelerometer);

void Accelerometer::Visit(engine::FieldVisitor& v) { v.Field("isFlat", isFlat); }

void Accelerometer::Start() { rigid = gameObject()->GetComponent<engine::Rigidbody>(); }

engine::Vec3 Accelerometer::Tilt(const engine::Vec3& a, bool flat) { return flat ? engine::Vec3(a.x, -a.z, a.y) : a; }

void Accelerometer::Update() {
  engine::Rigidbody* body = rigid.get();
  if (!body) return;
  const engine::Vec3 a = Tilt(world().input().acceleration(), isFlat);
  // A NaN or infinity in one component makes the sum non-finite, so this single test covers all
  // three.
  if (!std::isfinite(a.x + a.y + a.z)) return;
  body->AddForce(a * kForce);
  body->AddTorque(a * kTorque);
}

}  // namespace SpongeBall
