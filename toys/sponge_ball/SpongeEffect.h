// SpongeEffect: makes a ball's mesh behave like a soft sponge. A pressure at a point
// (a contact beginning on the ball, or a tap through ApplyPressureToPoint) pushes every
// vertex away from the point with the weight 1 / (1 + d²) (d in the ball's own units);
// every frame each vertex springs back to its rest position with damping, so the ball
// dents and wobbles back into shape. The collider keeps the rest shape.
//
// Scene fields (no code defaults; a value that is not a positive number for bounceSpeed
// or stiffness is logged and replaced by 30 / 6): bounceSpeed (spring, per s²),
// stiffness (damping, per s), collisionOffset (how far along the contact normal the
// pressure point lies from the contact point; negative values lie outside the ball),
// collisionForce. Needs a MeshFilter with a mesh on its object.
#pragma once
#include <span>

#include "engine/core/Object.h"
#include "engine/render/DeformableMesh.h"

namespace SpongeBall {

class SpongeEffect final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "SpongeBall::SpongeEffect";
  std::string_view TypeName() const override { return kTypeName; }

  static constexpr float kFallbackBounceSpeed = 30.0f;
  static constexpr float kFallbackStiffness = 6.0f;
  // How far a dent may go, as a share of the ball's radius.
  static constexpr float kMaxDentOfRadius = 0.45f;

  float bounceSpeed = 0.0f;
  float stiffness = 0.0f;
  float collisionOffset = 0.0f;
  float collisionForce = 0.0f;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  // The step runs after every component's frame update, so a tap dents in its own frame.
  void LateUpdate() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  void ApplyPressureToPoint(const engine::Vec3& point, float pressure);
  void ApplyPressureToVertex(size_t index, const engine::Vec3& position, float pressure);
  void UpdateVertices();

  const engine::MeshPtr& mesh() const { return soft_.mesh(); }
  std::span<const engine::Vec3> initialVertices() const { return soft_.rest(); }
  std::span<const engine::Vec3> currentVertices() const { return soft_.displaced(); }
  std::span<const engine::Vec3> vertexVelocities() const { return soft_.velocities(); }
  engine::DeformableMesh& soft() { return soft_; }

 private:
  float Dt() const;
  engine::DeformableMesh soft_;
};

}  // namespace SpongeBall
