// harvest: the mower and the rules of the grass field. While the finger is held on the
// field (and the intro camera move is over), the mower drives toward the point under the
// finger at Speed, turning toward it at rotSpeed; blades (triggers tagged "Finish") and
// flower heads (colliders tagged "Flower") that its cutting volume touches disappear,
// with cutting particles and the cutting sound. After the 4,860th blade the field grows
// back by itself 1.2 s later; the reset button grows it back at once; the context action
// switches between the two camera views.
//
//   intro (startGame false) -> idle <-> driving (moving) ; count == 4860 -> regrowing
//
// Scene fields: ps, rotSpeed, Speed, grassParent, grasses, wheels, CuttingSound,
// tractorSound, rock1, flowers, Cam1, Cam2. The mower carries a kinematic Rigidbody and a
// trigger collider (the cutting volume).
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

class harvest : public engine::Component {
  ENGINE_COMPONENT(harvest)

 public:
  static constexpr int kBlades = 4860;
  static constexpr float kRegrowDelay = 1.2f;
  static constexpr float kDriveHeight = 2.15f;
  static constexpr float kRayLength = 500.0f;
  static constexpr int kIgnoreRaycastLayer = 2;  // the mower's own colliders

  engine::Vec3 targatePosition{0.0f};
  engine::Vec3 lookAtTarget{0.0f};
  engine::Quat playerROT = engine::QuatIdentity();
  engine::Ref<engine::ParticleSystem> ps;
  float rotSpeed = 3.0f;
  float Speed = 10.0f;
  bool moving = false;
  bool isCuttingSoundOn = false;
  static bool startGame;
  static int count;
  engine::Ref<engine::GameObject> grassParent;
  std::vector<engine::Ref<engine::GameObject>> grasses;
  std::vector<engine::Ref<engine::GameObject>> wheels;
  engine::Ref<engine::GameObject> CuttingSound;
  engine::Ref<engine::GameObject> tractorSound;
  engine::Ref<engine::GameObject> rock;
  engine::Ref<engine::GameObject> flower;
  std::vector<engine::Ref<engine::GameObject>> rock1;
  std::vector<engine::Ref<engine::GameObject>> flowers;
  engine::Ref<engine::GameObject> Cam2, Cam1;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  void Reset();
  void SwitchCamera();
  void grassins();
  void rockIns();
  void flowerIns();
  void SetTargatePosition();
  void move();

 private:
  void CuttingEffect();
  void StopCuttingSound();
};
