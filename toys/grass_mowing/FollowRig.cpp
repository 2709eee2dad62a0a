/*
 * Moves the camera a fraction of the way toward the mower plus the first active view's offset in
 * each LateUpdate, and does nothing while the camera, target or an active view is lacking.
 */
#include "toys/grass_mowing/FollowRig.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"

ENGINE_REGISTER_COMPONENT(FollowRig);

void FollowRig::Visit(engine::FieldVisitor& v) {
  v.Field("cam", cam);
  v.Field("target", target);
  v.Field("views", views);
  v.Field("smoothTime", smoothTime);
}

void FollowRig::LateUpdate() {
  engine::GameObject* c = cam.get();
  engine::GameObject* t = target.get();
  if (!c || !t) return;
  engine::GameObject* view = nullptr;
  for (auto& v : views)
    if (engine::GameObject* g = v.get(); g && g->activeSelf()) {
      view = g;
      break;
    }
  if (!view) return;
  const engine::Vec3 goal = t->transform().position() + view->transform().localPosition();
  const engine::Quat look = view->transform().localRotation();
  // Exponential easing: frame-rate independent, never overshoots.
  const float k = 1.0f - std::exp(-world().time().deltaTime / std::max(smoothTime, 1e-3f));
  // With smoothTime 0.35 and a 1/60 s frame k is 0.0465, so under 5% of the gap closes per frame;
  // the 1e-3 floor avoids dividing by zero.
  engine::Transform& ct = c->transform();
  ct.SetPosition(glm::mix(ct.position(), goal, k));
  ct.SetRotation(glm::slerp(ct.rotation(), look, k));
}
