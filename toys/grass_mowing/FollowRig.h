// FollowRig: the camera rig that follows the mower once the opening move is over. Its
// child views (Cam1, Cam2: toggled by harvest::SwitchCamera) each give an offset from the
// mower (their local position, in world axes) and a viewing angle (their local rotation);
// the camera eases toward the active view's pose, so a switch is a smooth glide.
//
// Scene fields: cam (the camera's object), target (the mower), views, smoothTime.
#pragma once
#include <vector>

#include "engine/core/Object.h"

class FollowRig : public engine::Component {
  ENGINE_COMPONENT(FollowRig)

 public:
  engine::Ref<engine::GameObject> cam;
  engine::Ref<engine::GameObject> target;
  std::vector<engine::Ref<engine::GameObject>> views;
  float smoothTime = 0.35f;

  void Visit(engine::FieldVisitor& v) override;
  void LateUpdate() override;
};
