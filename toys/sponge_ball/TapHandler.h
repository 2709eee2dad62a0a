// TapHandler: the tap pressure of one sponge ball. MouseInput hands it a tap's hit; on
// its next frame it applies one pressure impulse, `pressureForce`, from a point
// `pressureOffset` outside the hit surface, to the SpongeEffect of the object hit.
//
// Scene fields: pressureForce, pressureOffset.
#pragma once
#include "engine/core/Object.h"

namespace SpongeBall {

class TapHandler final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "SpongeBall::TapHandler";
  std::string_view TypeName() const override { return kTypeName; }

  // What the tap's ray cast hit, kept by handle (the hit collider may go away before
  // the next frame).
  struct Hit {
    engine::Ref<engine::GameObject> object;
    engine::Vec3 point{0.0f};
    engine::Vec3 normal{0.0f};
  };

  float pressureForce = 0.0f;
  float pressureOffset = 0.0f;
  bool isHitting = false;
  Hit raycastHit;

  void Visit(engine::FieldVisitor& v) override;
  void Update() override;
};

}  // namespace SpongeBall
