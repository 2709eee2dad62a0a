// TileBtnHandler: the tile toy's controls. The grid-size panel (hidden until play starts)
// steps through the sizes (shown as gridIndex + 2) or picks one, which clears the
// canvas; the shell's context-action button opens and closes the colour palette (the
// canvas does not paint meanwhile); the shell's reset button blanks the canvas. On
// creation the orthographic main camera is fitted to the screen's shape from a table
// of known aspects.
//
// Scene fields: colorPalette (the colour-picker window), tileNumSelection, tileNumText,
// grids (one grid overlay per size), and the buttons that call it: nextSizeBtn,
// sizeBtns (SelectTiles with their index).
#pragma once
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine::ui {
class Text;
}

class TileBtnHandler : public engine::Component {
  ENGINE_COMPONENT(TileBtnHandler)

 public:
  static int gridIndex;

  engine::Ref<engine::GameObject> colorPalette;
  engine::Ref<engine::GameObject> tileNumSelection;
  engine::Ref<engine::ui::Text> tileNumText;
  std::vector<engine::Ref<engine::GameObject>> grids;
  engine::Ref<engine::GameObject> nextSizeBtn;
  std::vector<engine::Ref<engine::GameObject>> sizeBtns;
  bool colorInit = false;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;

  void OnTileSelectionClicked();
  void SelectTiles(int index);
  void OnPaletteClicked();
  void SetColor(engine::Color colour);
  void ColorFinished(engine::Color colour);
  void OnResetClicked();

  // The camera's y and orthographic size for a screen, false when the table has no row
  // for its aspect (the camera then stays as the scene set it).
  static bool CameraFit(int width, int height, float& y, float& size);

 private:
  void ShowNumber();
};
