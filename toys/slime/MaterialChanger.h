// MaterialChanger: the slime's four looks. The context-action button (ChangeSlime) moves
// to the next look; the reset button (ResetSlime) keeps the look. Both stiffen the
// spring (25) so the blob snaps back to its rest shape, switch the blob's collider off
// (presses find nothing to dent) and start ChangeInputs, which after 1.5 s (2 s for
// looks 0 and 3) switches the collider on again and applies the look's softness row:
//
//   look  extra wait  springForce  damping  force  forceOffset
//   0     0.5 s       2.5          3.5      350    0.05     creeps back, no overshoot
//   1     -           0.8          2.5      350    0.15     very soft, slow
//   2     -           2.5          0.95     400    0.15     wobbles past the rest shape
//   3     0.5 s       0.5          3.5      400    0.05     heavy, creeps back slowly
//
// A routine started earlier is not cancelled by a later press: each applies the row of
// the look current when it reads the index, so the last values are the current look's.
// Only the first four entries of slimeMat have a row; a longer list is cut to four.
//
// Scene fields: Slime (the blob), slimeMat (the looks, in cycle order), matSelected.
#pragma once
#include <array>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Slime {

class MaterialChanger final : public engine::Component {
 public:
  static constexpr std::string_view kTypeName = "Slime::MaterialChanger";
  std::string_view TypeName() const override { return kTypeName; }

  struct Softness {
    float extraWait, springForce, damping, force, forceOffset;
  };
  static constexpr std::array<Softness, 4> kLooks{{
      {0.5f, 2.5f, 3.5f, 350.0f, 0.05f},
      {0.0f, 0.8f, 2.5f, 350.0f, 0.15f},
      {0.0f, 2.5f, 0.95f, 400.0f, 0.15f},
      {0.5f, 0.5f, 3.5f, 400.0f, 0.05f},
  }};
  static constexpr float kSnapSpringForce = 25.0f;
  static constexpr float kLockSeconds = 1.5f;

  engine::Ref<engine::GameObject> Slime;
  std::vector<engine::MaterialAsset> slimeMat;
  int matSelected = 0;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;

  void ChangeSlime();
  void ResetSlime();
  engine::Routine ChangeInputs();

 private:
  void SnapAndLock();
  void SetColliderEnabled(bool on);
};

}  // namespace Slime
