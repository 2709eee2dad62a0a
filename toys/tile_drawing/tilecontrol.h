// tilecontrol: switches between the canvas and the view of the finished tiles.
// closecanvas hides the canvas (this object) and its reset button and shows the tiles;
// opencanvas does the opposite; onclickback loads the first scene at once.
//
// Scene fields: tiles, closebutton, openbutton, resetbutton (the buttons are bound here).
#pragma once
#include <vector>

#include "engine/core/Object.h"

class tilecontrol : public engine::Component {
  ENGINE_COMPONENT(tilecontrol)

 public:
  std::vector<engine::Ref<engine::GameObject>> tiles;
  engine::Ref<engine::GameObject> closebutton;
  engine::Ref<engine::GameObject> openbutton;
  engine::Ref<engine::GameObject> resetbutton;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  // Screens at least this wide for their height put the size panel and the round buttons
  // on one row, the buttons this far (canvas units) from the screen's edges.
  static constexpr float kWideAspect = 0.7f;
  static constexpr float kEdgeInset = 75.0f;
  void Start() override;

  void opencanvas();
  void closecanvas();
  void onclickback();

 private:
  void FitControls();
};
