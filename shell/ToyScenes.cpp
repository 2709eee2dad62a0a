/*
 * Answers lookups in a constant table by linear scan, by full scene name or by the part before the
 * first underscore. Both return references to static rows, so callers may keep them, and a miss
 * yields one shared default row.
 */
#include "shell/ToyScenes.h"

namespace {

using Count = ToySceneRules::Count;

const ToySceneRules kRules[] = {
    {"AmbientSounds_scene_1", true, false, Count::None, {}, false},
    {"Slime_Scene_1", false, true, Count::Changes, "Slime colour used", false},
    {"GrassMowing_scene_1", false, true, Count::Changes, "Camera view changed", false},
    {"PenClicker_Scene_1", false, true, Count::None, {}, false},
    {"PaintBall_Scene_1", false, false, Count::RandomColours, "Random Color Toggled", false},
    {"PaperShredder_Scene_1", false, false, Count::Changes, "Image selected", false},
    {"NeonMaze_Scene_1", false, false, Count::None, {}, true},
};
const ToySceneRules kDefaults{};

// Without an underscore, find gives npos and substr keeps the whole name; "NeonMaze_Scene_1"
// becomes "NeonMaze".
std::string_view GameOf(std::string_view scene) { return scene.substr(0, scene.find('_')); }

}  // namespace

const ToySceneRules& RulesOfScene(std::string_view scene) {
  for (const ToySceneRules& r : kRules)
    if (r.scene == scene) return r;
  return kDefaults;
}

const ToySceneRules& RulesOfGame(std::string_view shortName) {
  if (shortName.empty()) return kDefaults;
  for (const ToySceneRules& r : kRules)
    if (GameOf(r.scene) == shortName) return r;
  return kDefaults;
}
