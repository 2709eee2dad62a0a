// PopcornShape: gives the MeshFilter on its object a shared popcorn mesh.
//
//   "corn"    a popped puff: a ball blown out into five to seven lumps of different
//             sizes, creamy white with butter-yellow creases and a bit of brown hull.
//             Three variants; each object takes one at random, so the pan is not
//             filled with copies.
//   "kernel"  an unpopped kernel: a plump teardrop, golden with a pale tip.
//
// The meshes are built once and shared, so every kernel of one variant and material is
// drawn in one instanced batch. Sizes are of a unit object (scale it in the scene).
//
// Scene fields: shape ("corn" | "kernel").
#pragma once
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

namespace Popcorn {

class PopcornShape final : public engine::Component {
  ENGINE_COMPONENT(PopcornShape)

 public:
  static constexpr int kCornVariants = 3;

  std::string shape = "corn";

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  static engine::MeshPtr Corn(int variant);  // variant 0 .. kCornVariants - 1
  static engine::MeshPtr Kernel();
  static engine::MeshPtr BuildCorn(uint32_t seed);
  static engine::MeshPtr BuildKernel();
};

}  // namespace Popcorn
