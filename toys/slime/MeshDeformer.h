// MeshDeformer: the slime's vertex state. Every vertex is a small mass on a damped
// spring tied to its rest position; a press pushes every vertex away from the pressed
// point with a strength F / (1 + d²), and each frame the springs pull the vertices back
// (semi-implicit Euler). The mesh is redrawn from the displaced vertices with normals of
// the dented surface; the collider keeps the rest shape.
//
// The press point is taken as a point in the mesh's own coordinates (the blob sits at
// the origin, unrotated and unscaled). A scene value of springForce or damping that is
// not a positive number is logged and replaced by the default.
//
// Scene fields: springForce (default 20), damping (default 5). Needs a MeshFilter with a
// mesh on its object (a SlimeBlob builds one).
#pragma once
#include <span>

#include "engine/core/Object.h"
#include "engine/render/DeformableMesh.h"

namespace Slime {

class MeshDeformer final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "Slime::MeshDeformer";
  std::string_view TypeName() const override { return kTypeName; }

  static engine::Ref<MeshDeformer> instance;
  static constexpr float kDefaultSpringForce = 20.0f;
  static constexpr float kDefaultDamping = 5.0f;

  float springForce = kDefaultSpringForce;
  float damping = kDefaultDamping;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  // The step runs after every component's frame update, so a press dents in its own frame.
  void LateUpdate() override;
  void OnDestroy() override;

  // One press, for one frame, on every vertex.
  void AddDeformingForce(const engine::Vec3& point, float force);
  void AddForceToVertex(size_t i, const engine::Vec3& point, float force);
  // Integrates vertex i over one frame.
  void UpdateVertex(size_t i);

  const engine::MeshPtr& deformingMesh() const { return soft_.mesh(); }
  std::span<const engine::Vec3> originalVertices() const { return soft_.rest(); }
  std::span<const engine::Vec3> displacedVertices() const { return soft_.displaced(); }
  std::span<const engine::Vec3> vertexVelocities() const { return soft_.velocities(); }
  engine::DeformableMesh& soft() { return soft_; }

 private:
  float Dt() const;
  engine::DeformableMesh soft_;
};

}  // namespace Slime
