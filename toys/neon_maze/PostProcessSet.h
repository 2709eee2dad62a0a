// PostProcessSet: gives each maze scene one of five colour looks, never the look of the
// maze scene before it, also across runs of the app.
//
// On creation the volume of the object named "Post-process Volume" is found and a preset
// index is drawn uniformly from 0 to 4, again while it equals the stored
// "PreviousNeonMazeColor"; the index is stored there and in indexOfColorsForMaze. On
// start the volume's profile becomes a copy of that preset (the presets stay as they are).
//
// Bad input: a missing volume is logged and nothing is applied; a preset list of another
// length than five is logged and drawn over the entries it has; a stored value outside
// the list is logged (no repeat to avoid then).
//
// Scene fields: postProcessColorsAssetArray (a list of profiles: bloom, colorGrading,
// vignette).
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Effects.h"

namespace NeonMaze {

class PostProcessSet final : public engine::Component {
  ENGINE_COMPONENT(PostProcessSet)

 public:
  static constexpr int kPresetCount = 5;

  engine::Ref<engine::PostProcessVolume> volume;
  std::vector<engine::PostProcessProfile> postProcessColorsAssetArray;
  static int indexOfColorsForMaze;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void ChangeColorOfMaze();
};

}  // namespace NeonMaze
