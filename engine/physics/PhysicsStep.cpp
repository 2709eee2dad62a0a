// The fixed step: poses of moved objects into Bullet before it, the simulated poses and
// velocities back to the objects after it, body triggers following their bodies inside it.
#include "engine/physics/PhysicsImpl.h"

#include "engine/core/Log.h"

namespace engine {
namespace physics_detail {

void Impl::Sync(float dt) {
  (void)dt;
  refreshList.clear();
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    btRigidBody& body = *b.body;
    const uint32_t v = b.transform->version();
    if (b.hasMoveTarget && b.kinematic) {
      // Swept: Bullet derives the velocity from the interpolation pose to this one.
      body.setWorldTransform(b.moveTarget);
      dynamics.updateSingleAabb(&body);
      dirty = true;
    } else if (v != b.version) {
      if (!IsFinite(b.transform->position())) {
        LogWarning("Rigidbody '", b.rb->gameObject()->Path(), "': position is not finite; the body stays where it was");
      } else {
        const btTransform pose = ObjectPose(*b.transform);
        body.setWorldTransform(pose);
        body.setInterpolationWorldTransform(pose);
        if (!b.kinematic) body.activate(true);
        dynamics.updateSingleAabb(&body);
        dirty = true;
      }
      b.version = v;
    }
    for (ColliderRecord* c : b.colliders) {
      if (c->transform->version() == c->version) continue;
      c->version = c->transform->version();
      if (AbsScale(*c->transform) != c->scale) {
        refreshList.push_back(c->collider);
        continue;
      }
      dirty = true;
      const btTransform pose = ColliderPose(*c->transform, c->collider->center());
      const btTransform inv = ObjectPose(*b.transform).inverse();
      if (c->object) {
        c->localToBody = inv * pose;
        c->object->setWorldTransform(pose);
        dynamics.updateSingleAabb(c->object.get());
      } else if (c->childIndex >= 0 && b.compound) {
        b.compound->updateChildTransform(c->childIndex, inv * pose, true);
      } else if (c == b.direct && !CanBeDirect(b, *c)) {
        refreshList.push_back(c->collider);  // moved off the body: it becomes a compound child
      }
    }
  }
  for (auto& cp : colliders) {
    ColliderRecord& c = *cp;
    if (c.body || c.transform->version() == c.version) continue;
    c.version = c.transform->version();
    if (AbsScale(*c.transform) != c.scale || BodyFor(c.collider)) {
      refreshList.push_back(c.collider);
      continue;
    }
    c.object->setWorldTransform(ColliderPose(*c.transform, c.collider->center()));
    dynamics.updateSingleAabb(c.object.get());
    dirty = true;
  }
  for (Collider* c : refreshList) owner.RefreshCollider(c);
  refreshList.clear();
}

void Impl::WriteBack() {
  for (auto& bp : bodies) {
    BodyRecord& b = *bp;
    btRigidBody& body = *b.body;
    if (b.kinematic) {
      if (!b.hasMoveTarget) continue;
      b.hasMoveTarget = false;
    } else if (!body.isActive()) {
      continue;
    }
    const btTransform& t = body.getWorldTransform();
    GameObject* g = b.rb->gameObject();
    g->transform().SetPositionAndRotation(ToGlm(t.getOrigin()), ToGlm(t.getRotation()));
    b.version = b.transform->version();
    // Its colliders moved with it (body triggers already followed inside the step).
    for (ColliderRecord* c : b.colliders) c->version = c->transform->version();
  }
}

void MoveBodyTriggers(Impl& impl) {
  for (auto& bp : impl.bodies) {
    BodyRecord& b = *bp;
    if (!b.body->isActive()) continue;
    for (ColliderRecord* c : b.colliders) {
      if (!c->object) continue;
      c->object->setWorldTransform(b.body->getWorldTransform() * c->localToBody);
      impl.dynamics.updateSingleAabb(c->object.get());
    }
  }
}

}  // namespace physics_detail

using physics_detail::Impl;

void PhysicsWorld::SyncTransforms() {
  if (!impl_) return;
  impl_->syncedFrame = world_.time().frameCount;
  impl_->Sync(world_.time().fixedDeltaTime);
}

void PhysicsWorld::FixedStep(float dt) {
  if (!(dt > 0.0f) || !std::isfinite(dt) || !impl_) return;
  SyncTransforms();
  for (auto& b : impl_->bodies) b->preVelocity = b->body->getLinearVelocity();
  impl_->dynamics.detectAtStart = impl_->dirty;
  impl_->dynamics.stepSimulation(dt, 0, dt);
  impl_->dirty = false;
  impl_->WriteBack();
  impl_->CollectPairs();
  // Deliver compares the last step's pairs (previous) with this step's (current); then
  // this step's become the previous ones.
  impl_->Deliver();
  impl_->previous.swap(impl_->current);
}

}  // namespace engine
