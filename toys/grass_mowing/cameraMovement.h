// cameraMovement: the grass field's opening shot. The main camera glides straight toward
// moveToward at 5 units a second; when it arrives, the follow rig (cineMac) takes over,
// mowing is allowed (harvest::startGame) and this component switches itself off.
//
// Scene fields: mainCam, moveToward, cineMac.
#pragma once
#include "engine/core/Object.h"

class cameraMovement : public engine::Component {
  ENGINE_COMPONENT(cameraMovement)

 public:
  static constexpr float kSpeed = 5.0f;

  engine::Ref<engine::GameObject> mainCam;
  engine::Ref<engine::GameObject> moveToward;
  engine::Ref<engine::GameObject> cineMac;
  bool cameMoved = false;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
};
