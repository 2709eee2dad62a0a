/*
 * A drag is one grab shared by three handlers: OnPointerDown records depth, offset, position and
 * time, OnPointerDrag moves the ball from them, and OnPointerUp compares start and end. `held_`
 * gates the last two, so a press that found no camera is ignored until the next press.
 */
#include "toys/rolling_balls/DragBall.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "toys/rolling_balls/BoundaryManager.h"

namespace CommonScripts {

ENGINE_REGISTER_COMPONENT(DragBall);

using engine::Vec3;

void DragBall::Visit(engine::FieldVisitor& v) { v.Field("forceMultiplier", forceMultiplier); }

void DragBall::Dump(engine::DumpSink& sink) const {
  sink.Set("held", held_);
  sink.Set("flicks", double(flicks_));
}

Vec3 DragBall::GetMouseAsWorldPoint() const {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return transform().position();
  const engine::Vec2 p = world().input().mousePosition();
  return cam->ScreenToWorldPoint(Vec3(p.x, p.y, mZCoord));
}

bool DragBall::IsFlick(float dist2, float seconds) {
  // A press and release within one frame has no drag time and cannot have moved.
  if (!(seconds > 0.0f)) return false;
  // Moving 0.5 units in 0.2 s gives 0.25 / 0.2 = 1.25, a flick; the same move in 0.25 s gives
  // exactly 1 and is not.
  return dist2 / seconds > 1.0f;
}

Vec3 DragBall::KeepInside(Vec3 p) const {
  float minX, maxX, minZ, maxZ;
  const BoundaryManager* walls = world().FindObjectOfType<BoundaryManager>();
  // Without placed walls the point passes unclamped; otherwise InnerArea guarantees the ordered
  // limits std::clamp needs.
  if (!walls || !walls->InnerArea(minX, maxX, minZ, maxZ)) return p;
  p.x = std::clamp(p.x, minX, maxX);
  p.z = std::clamp(p.z, minZ, maxZ);
  return p;
}

void DragBall::OnPointerDown() {
  engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return;
  const Vec3 pos = transform().position();
  mZCoord = cam->WorldToScreenPoint(pos).z;
  // mZCoord must already be set, since GetMouseAsWorldPoint projects at that depth.
  mOffset = pos - GetMouseAsWorldPoint();
  oldPos = pos;
  startTime = float(world().time().time);
  held_ = true;
}

void DragBall::OnPointerDrag() {
  if (!held_) return;
  transform().SetPosition(KeepInside(GetMouseAsWorldPoint() + mOffset));
  if (engine::Rigidbody* rb = gameObject()->GetComponent<engine::Rigidbody>()) {
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
  }
}

void DragBall::OnPointerUp() {
  if (!held_) return;
  held_ = false;
  newPos = transform().position();
  endTime = float(world().time().time);
  // Measured from the ball's actual position, so finger travel beyond the walls adds no force.
  const Vec3 d = newPos - oldPos;
  if (IsFlick(glm::dot(d, d), endTime - startTime)) {
    if (engine::Rigidbody* rb = gameObject()->GetComponent<engine::Rigidbody>()) {
      rb->AddForce(d * forceMultiplier);
      ++flicks_;
    }
  }
}

}  // namespace CommonScripts
