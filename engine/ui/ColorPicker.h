// ColorPicker: the colour-picker window. A saturation / value square, a hue bar, an
// alpha bar (when the pick asks for alpha) and a preview swatch, built as children of
// the window's object when it is first created.
//
//   ColorPicker* picker = ColorPicker::Find(world);   // the window in the scene
//   picker->Open(current, "Choose the cube's color!", onChange, onSelected, false);
//
// Open: when a pick is in progress and the window is on screen, the request finishes
// that pick instead: both callbacks get its current colour, the window hides, nothing
// new starts. Otherwise it starts a pick seeded with the initial colour and shows the
// window (activates its object). While the window is on screen every colour the user
// picks goes to the change callback. When the window leaves the screen (its object or a
// panel above it is hidden) the pick ends and the final callback gets the colour; when
// it comes back (the panel is shown again) the same pick resumes with the same
// callbacks, so a toy that opens the window once and then only shows and hides its
// panel keeps getting colours. The title is kept (Dump "text") but not drawn.
// Dump: "color" (the current colour, 8-bit RGBA), "text" (the title).
#pragma once
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class Image;
class RectTransform;

class ColorPicker final : public Component, public PointerHandler {
  ENGINE_COMPONENT(ColorPicker)

 public:
  using ColorFn = std::function<void(Color)>;

  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // The window to open: one in the active scene first, else any (inactive ones too).
  static ColorPicker* Find(World& world);

  bool Open(const Color& initial, std::string_view title, ColorFn onChange, ColorFn onSelected, bool withAlpha);

  Color color() const { return color_; }
  // As if the user picked this colour (tests, automation).
  void Pick(const Color& c);
  bool picking() const { return picking_; }
  bool withAlpha() const { return withAlpha_; }
  const std::string& title() const { return title_; }
  float hue() const { return hue_; }

  // PointerHandler: presses and drags pick.
  bool TakesPress() const override { return true; }
  bool TakesDrag() const override { return true; }
  bool DragsAtOnce() const override { return true; }
  void OnPress(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 private:
  enum class Area { None, SatVal, Hue, Alpha };
  void Build();
  void Refresh();  // textures, knobs and preview from hue / saturation / value / alpha
  void PaintSatVal();
  void PickAt(Vec2 screen);
  void Changed();

  Color color_{1.0f};
  float hue_ = 0.0f, sat_ = 0.0f, val_ = 1.0f;
  std::string title_;
  ColorFn onChange_, onSelected_;
  bool withAlpha_ = false;
  bool picking_ = false;
  bool built_ = false;
  Area area_ = Area::None;
  float paintedHue_ = -1.0f;
  TexturePtr satValTex_, hueTex_, alphaTex_;
  Ref<Image> satVal_, hueBar_, alphaBar_, preview_, satValKnob_, hueKnob_, alphaKnob_;
  Ref<RectTransform> panel_;
};

}  // namespace engine::ui
