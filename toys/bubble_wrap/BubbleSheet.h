// BubbleSheet: builds the sheet of bubbles. On creation it copies the bubble template
// into staggered rows (every other row shifted by half a pitch, as bubble wrap is made)
// that cover the main camera's view, and hands the bubbles, in sheet order (bottom row
// first, left to right), to the manager's `bubbleGameObjs`.
//
// Scene fields: bubble (a template), manager, pitch (centre to centre in a row),
// margin (extra bubbles beyond the view's edge, so the sheet runs off the screen).
#pragma once
#include "engine/core/Object.h"

class BubbleManager;

class BubbleSheet : public engine::Component {
  ENGINE_COMPONENT(BubbleSheet)

 public:
  engine::Ref<engine::GameObject> bubble;
  engine::Ref<BubbleManager> manager;
  float pitch = 1.0f;
  int margin = 1;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;

  // Columns and rows for a view of this size (world units) at this pitch.
  static void GridFor(float viewWidth, float viewHeight, float pitch, int margin, int& columns, int& rows);
};
