// ButtonClickManager: the mandala's tools. The section button steps the section count
// (18 -> 6 -> 8 -> 10 -> 12 -> 6 ...), the background button switches black / white
// and complements every stroke colour, the shell's context-action button opens and
// closes the colour palette (UIOpen blocks drawing meanwhile; each close lifts later
// strokes above earlier ones) and the shell's reset button clears the drawing.
//
// Scene fields: isBlack (match the camera's starting background), colorPalette (the
// colour-picker window), sectionBtn (hidden until play starts), backgroundBtn, and
// sectionText (optional: shows the section count on the section button).
#pragma once
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine::ui {
class Text;
}

class ButtonClickManager : public engine::Component {
  ENGINE_COMPONENT(ButtonClickManager)

 public:
  static engine::Ref<ButtonClickManager> instance;

  bool isBlack = false;
  engine::Ref<engine::GameObject> colorPalette;
  engine::Ref<engine::GameObject> sectionBtn;
  engine::Ref<engine::GameObject> backgroundBtn;
  engine::Ref<engine::ui::Text> sectionText;
  bool colorInit = false;
  bool UIOpen = false;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Reset();
  void OnPaletteClicked();
  void SectionIncrease();
  void ChangeBackground();
  void SetColor(engine::Color color);
  void ColorFinished(engine::Color color);

  // 8-bit channels of a colour (clamped, times 255, rounded) and the complement the
  // background switch makes of it: R, G, B turned round, A 255.
  static engine::Color Complement(const engine::Color& c);

 private:
  void StopDrawingSound();
  void ShowSectionCount();
  int shownCount_ = -1;
};
