// SplatHandler: the paint-ball scene's splat manager. It keeps the wall and its splats,
// the choice of the wall's picture (canvas), the colours a ball is painted from at
// random and the colour last chosen in the palette.
//
// The wall's child 0 shows the canvas picture; every further child is a splat, made by
// MakeSplash from a template drawn at random, in the ball's colour of the moment, with a
// drawing order one above the splat before it (the order keeps counting across resets).
// A WallPaint layer under the canvas takes each splat into its texture, so splats cost
// no draw calls of their own; ResetPaintOnWall (the shell's reset button) removes the
// splats and clears that layer.
//
// Splat objects are records once their paint is in the layer, so a long session stays
// free of allocations: splats taken off the wall by a reset wait, inactive, in a spare
// list under this object and are used again, and once kMaxSplatObjects splats are on
// the wall the oldest record is reused for the next splat (its paint stays on the wall). ChangeCanvas("Right" / "Left")
// clears the wall and shows the next or previous picture; the two buttons' interactable states keep the index in range,
// and the toy keeps it in range as well should a tap slip through.
//
// The first one created claims `instance`; a later copy removes its own object.
//
// Scene fields: Sphere, splash (templates with a SpriteRenderer), randomColorsArray,
// selectedColor, wallToBePainted, canvasOptions, toggleBtns (0 next, 1 previous).
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine::ui {
class Button;
}

namespace PaintBall {

class WallPaint;

class SplatHandler final : public engine::Component {
  ENGINE_COMPONENT(SplatHandler)

 public:
  static engine::Ref<SplatHandler> instance;
  static constexpr int kMaxSplatObjects = 256;

  engine::Ref<engine::GameObject> Sphere;
  std::vector<engine::Ref<engine::GameObject>> splash;
  std::vector<engine::Color> randomColorsArray;
  engine::Color selectedColor{1.0f};
  engine::Ref<engine::GameObject> wallToBePainted;
  std::vector<engine::SpriteAsset> canvasOptions;
  int splashOrder = 0;
  int _CanvasIndex = 0;
  std::vector<engine::Ref<engine::ui::Button>> toggleBtns;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void MakeSplash(engine::Vec3 pos);
  void ResetPaintOnWall();
  void ChangeCanvas(const std::string& btnClicked);

  // A colour of randomColorsArray drawn uniformly; `fallback` when the list is empty.
  engine::Color RandomColor(const engine::Color& fallback);
  // Splats on the wall now (children after the canvas).
  int splatCount() const;

 private:
  WallPaint* Paint() const;
  void ShowCanvas();
  // A splat object for the next splat: a spare one, the oldest on a full wall, or a copy.
  engine::GameObject* NextSplatObject(engine::GameObject* original, const engine::Vec3& pos);
  engine::Ref<WallPaint> paint_;
  engine::Ref<engine::GameObject> spareHolder_;  // inactive parent of the spare splats
  std::vector<engine::Ref<engine::GameObject>> spare_;
};

}  // namespace PaintBall
