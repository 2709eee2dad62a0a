/*
 * Turns pointer callbacks into motion of the object's Rigidbody. OnPointerDown records the depth,
 * grab offset and start position that the later callbacks rely on. OnPointerDrag then steers by
 * velocity, and OnPointerUp converts the total displacement into a throw.
 */
#include "toys/sponge_ball/DragObject.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace SpongeBall {

ENGINE_REGISTER_COMPONENT(DragObject);

void DragObject::Visit(engine::FieldVisitor& v) { v.Field("forceMultiplier", forceMultiplier); }

void DragObject::Start() {
  rb = gameObject()->GetComponent<engine::Rigidbody>();
  if (!rb) engine::LogWarning("SpongeBall::DragObject '", gameObject()->Path(), "': no Rigidbody; it cannot be thrown");
}

void DragObject::Update() { transform().SetEulerAngles(engine::Vec3(90.0f, 0.0f, 0.0f)); }

engine::Vec3 DragObject::GetMouseAsWorldPoint() const {
  engine::Camera* cam = engine::Camera::main(world());
  const engine::Vec2 p = world().input().mousePosition();
  return cam ? cam->ScreenToWorldPoint(engine::Vec3(p.x, p.y, mZCoord)) : transform().position();
}

void DragObject::OnPointerDown() {
  engine::Camera* cam = engine::Camera::main(world());
  const engine::Vec3 pos = transform().position();
  // The depth has to be stored before GetMouseAsWorldPoint runs on the next line, because that
  // method unprojects the pointer at mZCoord.
  mZCoord = cam ? cam->WorldToScreenPoint(pos).z : 0.0f;
  mOffset = pos - GetMouseAsWorldPoint();
  oldPos = pos;
  addForce = true;
}

void DragObject::OnPointerDrag() {
  engine::Rigidbody* body = rb.get();
  if (!body) return;
  const engine::Vec3 target = GetMouseAsWorldPoint() + mOffset;
  const engine::Vec3 pos = transform().position();
  const engine::Vec3 v = body->velocity();
  // A target 0.4 units to the right gives an x velocity of 0.4 * 5 = 2, which shrinks as the ball
  // closes in.
  body->SetVelocity(engine::Vec3((target.x - pos.x) * kPull, v.y, (target.z - pos.z) * kPull));
}

void DragObject::OnPointerUp() {
  newPos = transform().position();
  if (!addForce) return;
  // Clearing the flag limits each press to one throw.
  addForce = false;
  lastThrow = (newPos - oldPos) * forceMultiplier;
  if (engine::Rigidbody* body = rb.get()) body->AddForce(lastThrow, engine::ForceMode::Acceleration);
}

}  // namespace SpongeBall
