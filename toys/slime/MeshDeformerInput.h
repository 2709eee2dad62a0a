// MeshDeformerInput: presses on the slime. While the app lets the toy play, every frame
// in which a finger (or the mouse) is held on the blob, moving or not, casts a ray from
// the main camera through it and pushes the blob's deformer from a point `forceOffset`
// above the hit surface with strength `force`; several fingers dent at once. The squish
// loop `touchClip` starts when a press begins and stops when it ends. Presses over the
// UI do nothing.
//
// Scene fields: force (default 10), forceOffset (default 0.1), touchClip, audSource
// (the AudioSource on the object when left empty).
#pragma once
#include "engine/core/Object.h"

namespace engine {
class AudioSource;
}

namespace Slime {

class MeshDeformerInput final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "Slime::MeshDeformerInput";
  std::string_view TypeName() const override { return kTypeName; }

  static engine::Ref<MeshDeformerInput> instance;

  float force = 10.0f;
  float forceOffset = 0.1f;
  engine::ClipAsset touchClip;
  engine::Ref<engine::AudioSource> audSource;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Casts the ray for pointer `index` (0: the mouse or first touch, else touch index) and
  // applies the press; true when it dented a deformer.
  bool HandleInput(int index);

 private:
  void StartLoop();
  void StopLoop();
};

}  // namespace Slime
