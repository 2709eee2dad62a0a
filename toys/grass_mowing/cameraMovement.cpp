/*
 * Glides the camera in local space to the goal's position, then switches on the follow rig, sets
 * the harvest::startGame flag that the mower waits for and disables itself. Start takes the same
 * exit at once when the camera or the goal is missing.
 */
#include "toys/grass_mowing/cameraMovement.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "toys/grass_mowing/harvest.h"

ENGINE_REGISTER_COMPONENT(cameraMovement);

void cameraMovement::Visit(engine::FieldVisitor& v) {
  v.Field("mainCam", mainCam);
  v.Field("moveToward", moveToward);
  v.Field("cineMac", cineMac);
  v.Field("cameMoved", cameMoved);
}

void cameraMovement::Start() {
  if (!mainCam || !moveToward) {
    // Without a camera move to make, mowing starts at once.
    engine::LogError("cameraMovement '", gameObject()->Path(), "': field 'mainCam' or 'moveToward' is missing");
    if (engine::GameObject* rig = cineMac.get()) rig->SetActive(true);
    cameMoved = true;
    harvest::startGame = true;
    SetEnabled(false);
  }
}

void cameraMovement::Update() {
  engine::GameObject* cam = mainCam.get();
  engine::GameObject* goal = moveToward.get();
  if (!cam || !goal) return;
  const engine::Vec3 p = cam->transform().localPosition(), g = goal->transform().localPosition();
  if (p.y != g.y && !cameMoved) {
    const engine::Vec3 d = g - p;
    const float dist = glm::length(d), step = kSpeed * world().time().deltaTime;
    // The last step lands exactly on g, because the tests on y and z compare floats for equality.
    // At 1/60 s a step is 5 / 60 = 0.083 units.
    cam->transform().SetLocalPosition(dist <= step ? g : p + d * (step / dist));
    return;
  }
  if (p.z == g.z) {
    if (engine::GameObject* rig = cineMac.get()) rig->SetActive(true);
    cameMoved = true;
    harvest::startGame = true;
    SetEnabled(false);
  }
}
