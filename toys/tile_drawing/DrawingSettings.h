// DrawingSettings: pen choices for scene controls (colour, width, transparency, eraser).
// They change the shared pen state of Drawable; the colour buttons also make the pen the
// brush of the canvas created last.
#pragma once
#include "engine/core/Object.h"
#include "engine/math/Math.h"

class DrawingSettings : public engine::Component {
  ENGINE_COMPONENT(DrawingSettings)

 public:
  float Transparency = 1.0f;

  void Visit(engine::FieldVisitor& v) override;

  void SetMarkerColour(engine::Color colour);
  void SetMarkerWidth(int width);
  void SetMarkerWidth(float width);
  void SetTransparency(float amount);
  void SetMarkerRed();
  void SetMarkerGreen();
  void SetMarkerBlue();
  void SetEraser();
  void PartialSetEraser();
};
