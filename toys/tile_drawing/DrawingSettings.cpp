/*
 * Turns calls from scene controls into writes to Drawable's static pen colour and width, which
 * take effect from the next stamp on.
 */
#include "toys/tile_drawing/DrawingSettings.h"

#include "engine/assets/Registry.h"
#include "toys/tile_drawing/Drawable.h"

ENGINE_REGISTER_COMPONENT(DrawingSettings);

namespace {
// A stamp is (2 w + 1) pixels a side; widths past this would only cost time.
constexpr int kMaxPenWidth = 256;
void UsePen() {
  if (Drawable* d = Drawable::drawable.get()) d->SetPenBrush();
}
}  // namespace

void DrawingSettings::Visit(engine::FieldVisitor& v) { v.Field("Transparency", Transparency); }

void DrawingSettings::SetMarkerColour(engine::Color colour) { Drawable::Pen_Colour = colour; }
void DrawingSettings::SetMarkerWidth(int width) { Drawable::Pen_Width = std::clamp(width, 0, kMaxPenWidth); }
void DrawingSettings::SetMarkerWidth(float width) {
  // Clamped before the cast, because converting a float beyond int's range is undefined. 300.0
  // becomes 256; -5.0 becomes -1, which the int overload raises to 0.
  SetMarkerWidth(static_cast<int>(std::clamp(width, -1.0f, static_cast<float>(kMaxPenWidth))));
}
void DrawingSettings::SetTransparency(float amount) {
  // Kept as well as applied, so the red, green and blue presets chosen later use the same alpha.
  Transparency = amount;
  Drawable::Pen_Colour.a = amount;
}
void DrawingSettings::SetMarkerRed() {
  Drawable::Pen_Colour = engine::Color(1, 0, 0, Transparency);
  UsePen();
}
void DrawingSettings::SetMarkerGreen() {
  Drawable::Pen_Colour = engine::Color(0, 1, 0, Transparency);
  UsePen();
}
void DrawingSettings::SetMarkerBlue() {
  Drawable::Pen_Colour = engine::Color(0, 0, 1, Transparency);
  UsePen();
}
// Erasing is painting in opaque white. Transparency is left alone, so the next colour preset
// brings the earlier alpha back.
void DrawingSettings::SetEraser() { Drawable::Pen_Colour = engine::Color(1, 1, 1, 1); }
void DrawingSettings::PartialSetEraser() { Drawable::Pen_Colour = engine::Color(1, 1, 1, 0.5f); }
