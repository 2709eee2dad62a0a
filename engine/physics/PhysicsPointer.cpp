// Pointer events on colliders: a press that hits a collider sends OnPointerDown to its
// object (and its body's object), then OnPointerDrag while held and OnPointerUp on release.
#include "engine/physics/PhysicsImpl.h"

#include "engine/input/Input.h"

namespace engine {

using physics_detail::Impl;

void PhysicsWorld::PointerEvents() {
  if (!impl_) return;  // nothing in physics to press
  Input& in = world_.input();
  Impl& m = *impl_;
  auto send = [&](void (Component::*fn)()) {
    m.GatherReceivers(m.pressedObject.get(), m.pressedBodyObject.get());
    for (auto& r : m.receivers) {
      Component* c = r.get();
      if (c && c->isActiveAndEnabled()) (c->*fn)();
    }
  };
  const bool blocked = in.pointerConsumed() || in.IsPointerOverUI();
  if (m.pressed) {
    if (in.GetMouseButtonUp() || !in.GetMouseButton()) {
      m.pressed = false;
      send(&Component::OnPointerUp);
      m.pressedObject.Reset();
      m.pressedBodyObject.Reset();
    } else if (!blocked) {
      send(&Component::OnPointerDrag);
    }
  }
  if (!in.GetMouseButtonDown() || blocked || m.pressed) return;
  RaycastHit hit;
  if (!physics::RaycastFromScreen(world_, in.mousePosition(), hit)) return;
  m.pressed = true;
  m.pressedObject = hit.gameObject;
  GameObject* bodyObject = hit.rigidbody ? hit.rigidbody->gameObject() : nullptr;
  m.pressedBodyObject = bodyObject != hit.gameObject ? bodyObject : nullptr;
  send(&Component::OnPointerDown);
}

}  // namespace engine
