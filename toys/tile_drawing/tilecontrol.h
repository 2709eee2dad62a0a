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
  void Start() override;

  void opencanvas();
  void closecanvas();
  void onclickback();
};
