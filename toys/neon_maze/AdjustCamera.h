// AdjustCamera: fits a maze camera's vertical field of view to the screen's shape, once,
// when the camera starts.
//
// r = output height / width in pixels (single precision), rounded to two decimals with
// halves to even, is logged as "aspect r" and looked up: 1.6 -> 27 degrees; 1.25, 1.28,
// 1.33, 1.5, 1.67, 1.77, 1.78, 2.0, 2.06, 2.07, 2.11, 2.17 -> 30; 2.22 -> 34. Any other r
// (landscape windows too) keeps the scene's field of view.
//
// Then it frames the maze: when the maze's outline (the tops of its frame walls) does not
// fit inside the screen less its margins (the sides, the overlay's buttons above, the
// banner below), the camera moves back along its view axis until it does. The table
// leaves tall phones (19.5:9 and taller) a view narrower than the mazes; shapes where
// the maze fits keep the scene's camera.
#pragma once
#include "engine/core/Object.h"

namespace engine {
class Camera;
}

namespace NeonMaze {

class AdjustCamera final : public engine::Component {
  ENGINE_COMPONENT(AdjustCamera)

 public:
  engine::Ref<engine::Camera> mainCam;

  void Awake() override;
  void Start() override;

  void CheckCameraAspectAndChangeFOV();
  void FrameMaze();

  // Screen margins the maze's outline keeps clear, as fractions of the screen's width
  // (each side) and height (top: the overlay's buttons; bottom: the banner).
  static constexpr float kSideMargin = 0.05f;
  static constexpr float kTopMargin = 0.12f;
  static constexpr float kBottomMargin = 0.1f;

  // The aspect in hundredths (178 for 1080 x 1920); -1 for an empty output.
  static int AspectHundredths(float widthPixels, float heightPixels);
  // The table's field of view for an aspect in hundredths, or 0 when it is not listed.
  static float FieldOfViewFor(int aspectHundredths);
};

}  // namespace NeonMaze
