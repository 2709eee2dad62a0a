// What the shell does differently in some toy scenes, in one table (ToyScenes.cpp):
//
//   scene                   mute lock  dark icon  change report (analytics)      back
//   AmbientSounds_scene_1   yes        -          -
//   Slime_Scene_1           -          yes        "Slime colour used"
//   GrassMowing_scene_1     -          yes        "Camera view changed"
//   PenClicker_Scene_1      -          yes        -
//   PaintBall_Scene_1       -          -          "Random Color Toggled" (toggles)
//   PaperShredder_Scene_1   -          -          "Image selected"
//   NeonMaze_Scene_1        -          -          -                              tilt hint again
//
// Any other scene gets the defaults: mute usable, white icon, no change report. A game is
// the scene name up to its first '_' (as analytics names it): every maze scene is
// "NeonMaze".
#pragma once
#include <string_view>

struct ToySceneRules {
  std::string_view scene;
  // The overlay's mute button is not interactable: the scene is all sound.
  bool muteLocked = false;
  // The context-action icon is drawn black on the scene's light backdrop.
  bool darkContextIcon = false;
  enum class Count { None, Changes, RandomColours };
  // What the toy's analytics report counts, and the report's parameter.
  Count changeCount = Count::None;
  std::string_view changeParam;
  // Leaving the game sets the maze tutorial back, so the tilt hint shows on the next visit.
  bool resetsMazeTutorialOnBack = false;
};

// The row of a scene; the defaults for a scene not in the table.
const ToySceneRules& RulesOfScene(std::string_view scene);
// The row of a game by its short name: "Slime" -> the Slime_Scene_1 row.
const ToySceneRules& RulesOfGame(std::string_view shortName);
