/*
 * Draws a random colour profile and applies it to the scene's volume in two steps. Awake finds the
 * volume and has ChangeColorOfMaze store the drawn index in the settings and in a static; Start
 * reads that static and sets the profile. The static is shared by all instances, so the latest
 * draw decides what a Start applies.
 */
#include "toys/neon_maze/PostProcessSet.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "shell/GameContsants.h"

namespace NeonMaze {

namespace {
constexpr const char* kPreviousColorKey = "PreviousNeonMazeColor";
}

int PostProcessSet::indexOfColorsForMaze = 0;

ENGINE_REGISTER_COMPONENT(PostProcessSet);

void PostProcessSet::Visit(engine::FieldVisitor& v) {
  v.Field("postProcessColorsAssetArray", postProcessColorsAssetArray);
}

void PostProcessSet::Awake() {
  engine::GameObject* g = world().FindIncludingInactive("Post-process Volume");
  volume = g ? g->GetComponent<engine::PostProcessVolume>() : nullptr;
  if (!volume) engine::LogWarning("NeonMaze: no post-processing volume on an object named 'Post-process Volume'");
  ChangeColorOfMaze();
}

void PostProcessSet::ChangeColorOfMaze() {
  int count = kPresetCount;
  if (postProcessColorsAssetArray.size() != static_cast<size_t>(kPresetCount)) {
    engine::LogWarning("NeonMaze: '", gameObject()->Path(), "': ", postProcessColorsAssetArray.size(),
                       " colour presets instead of ", kPresetCount);
    // An empty list leaves count at five: an index is still drawn and stored, and Start then finds
    // no entry for it.
    if (!postProcessColorsAssetArray.empty()) count = static_cast<int>(postProcessColorsAssetArray.size());
  }
  engine::SettingsStore& store = GameContsants::Store();
  const bool hasPrevious = store.HasKey(kPreviousColorKey);
  const int previous = hasPrevious ? store.GetInt(kPreviousColorKey) : -1;
  if (hasPrevious && (previous < 0 || previous >= count))
    engine::LogWarning("NeonMaze: stored ", kPreviousColorKey, " ", previous, " is not a preset index; ignored");
  // Range excludes count. With five presets and 2 stored, a drawn 2 is drawn again and the other
  // four stay equally likely; a stored value outside the list never matches, so the first draw
  // stands.
  int i = world().random().Range(0, count);
  // With a single preset there is nothing else to choose.
  while (hasPrevious && count > 1 && i == previous) i = world().random().Range(0, count);
  store.SetInt(kPreviousColorKey, i);
  indexOfColorsForMaze = i;
}

void PostProcessSet::Start() {
  engine::PostProcessVolume* v = volume.get();
  if (!v) return;
  if (indexOfColorsForMaze < 0 || static_cast<size_t>(indexOfColorsForMaze) >= postProcessColorsAssetArray.size()) {
    engine::LogWarning("NeonMaze: colour preset ", indexOfColorsForMaze,
                       " is not in the list; the volume keeps its look");
    return;
  }
  v->SetProfile(postProcessColorsAssetArray[static_cast<size_t>(indexOfColorsForMaze)]);
}

}  // namespace NeonMaze
