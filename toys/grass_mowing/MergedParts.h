// MergedParts: turns a model built from many coloured parts (cubes, spheres, cylinders
// under one object) into one mesh drawn with one material, so a mower, a flower head or
// the scenery costs one draw instead of one per colour. When the scene builds it, every
// plain part below (an opaque MeshRenderer whose material has no texture) is baked into
// a mesh on this object, in this object's space, each vertex coloured with its part's
// material colour; the parts' renderers are switched off (their objects, colliders and
// children stay). A subtree with a MergedParts of its own (a wheel that turns) is left
// to that one. Models whose parts sit the same way (the heads of one colour, the four
// wheels) get the same mesh, so they are drawn instanced together.
//
// Scene field: material (lit and white: the colours come from the vertices).
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Mesh.h"

namespace engine {
class MeshRenderer;
}

class MergedParts : public engine::Component {
  ENGINE_COMPONENT(MergedParts)

 public:
  engine::MaterialAsset material;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // The plain parts of `root`'s subtree (see above) and their mesh in root's space;
  // nullptr when there are none.
  static engine::MeshPtr Bake(engine::GameObject& root, std::vector<engine::MeshRenderer*>& parts);
};
