// PalleteClicked: the paint-ball palette. The shell's context-action button opens and
// closes its panel; while it is open the ball is frozen (ThrowBall::DisableBallTouch)
// and takes no press, and the shell's reset button is not tappable. The panel holds the
// colour-picker window: every colour picked paints the ball at once and becomes the
// splat manager's `selectedColor`. The random-colour button switches random colouring:
// off, the next balls come back in the chosen colour (the ball's own colour when none was
// chosen yet); on, they are drawn from the list again.
//
// The picker window is asked to open once per opening of the panel; on the very first
// opening the request is made twice, as the picker is only set up then, and the picker
// answers a second request while shown by finishing the pick: the toy asks again after
// that so the picker is always usable while the panel is open.
//
// Scene fields: colorPalette, throwBallRef, ball, randomColorSprite (the button's image;
// the Button on the same object is bound to RandomColorToggle), colorToggle (0 on, 1 off).
#pragma once
#include <vector>

#include "engine/core/Object.h"

namespace engine::ui {
class Image;
}

namespace PaintBall {

class ThrowBall;

class PalleteClicked final : public engine::Component {
  ENGINE_COMPONENT(PalleteClicked)

 public:
  static constexpr const char* kPickerTitle = "Choose the cube's color!";

  engine::Ref<engine::GameObject> colorPalette;
  engine::Ref<ThrowBall> throwBallRef;
  engine::Ref<engine::GameObject> ball;
  bool colorInit = false;
  engine::Ref<engine::ui::Image> randomColorSprite;
  std::vector<engine::SpriteAsset> colorToggle;

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void Start() override;

  void OnPaletteClicked();
  void SetColor(engine::Color currentColor);
  void ColorFinished(engine::Color finishedColor);
  void RandomColorToggle();

  bool paletteOpen() const;

 private:
  void OpenPicker(const engine::Color& initial);
  void SetResetInteractable(bool on);
};

}  // namespace PaintBall
