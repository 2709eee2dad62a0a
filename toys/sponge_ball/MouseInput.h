// MouseInput: the sponge-ball scene's one tap detector and reset. While the app lets
// the toy play, a pointer going down casts a ray from the main camera; a hit on a
// collider tagged "Player" hands the hit to that ball's TapHandler (one dent) and plays
// its BallManager's sound. On creation it lays the scene out for the banner: with the
// banner-loaded setting "false" the banner collider is off and the ball holder at the
// origin, otherwise the collider is on and the holder at z = 0.9 (clear of the banner).
// The shell's reset button gives every ball a new look and sound and puts it back.
//
// Scene fields: spongeBalls, bannerCollider, spongeBallHolder.
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Collision.h"

namespace SpongeBall {

class MouseInput final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "SpongeBall::MouseInput";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr float kBannerHolderZ = 0.9f;

  engine::Ray mouseRay{};
  engine::RaycastHit raycastHit{};  // valid only during the frame of the tap
  std::vector<engine::Ref<engine::GameObject>> spongeBalls;
  engine::Ref<engine::GameObject> bannerCollider;
  engine::Ref<engine::GameObject> spongeBallHolder;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  void Reset();
};

}  // namespace SpongeBall
