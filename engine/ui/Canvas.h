// Canvas: a screen-space UI root, scaled from a reference resolution.
//
// A root canvas (no canvas above it) covers the screen: its Transform sits at the screen
// centre with the scale factor as its scale, its rectangle is the screen size divided by
// the scale factor, so children lay out in reference pixels. With ScaleWithScreenSize the
// factor blends the width and height ratios in log space by matchWidthOrHeight (0 =
// match width, 1 = match height), as phone layouts do. Canvases draw in ascending
// sortingOrder (ties: the one enabled first draws first); inside a canvas, objects draw
// in hierarchy order, children over their parent, later siblings over earlier ones.
// A canvas below another canvas is laid out and drawn as a part of the outer one.
// Canvases may survive scene changes: World::DontDestroyOnLoad, or the field
// "dontDestroyOnLoad" (applied on creation).
#pragma once
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class Canvas final : public Component {
  ENGINE_COMPONENT(Canvas)

 public:
  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  int sortingOrder = 0;
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.0f;   // 0 = width, 1 = height
  float constantScaleFactor = 1.0f;  // ConstantPixelSize
  bool dontDestroyOnLoad = false;

  // The scale factor for a screen of this size.
  float ScaleFactorFor(int screenWidth, int screenHeight) const;
  float scaleFactor() const { return scaleFactor_; }
  // Fits a root canvas to the screen (the UI system calls this every frame).
  void FitToScreen(int screenWidth, int screenHeight);
  bool isRootCanvas() const;
  RectTransform* rectTransform() const { return rect_.get(); }
  uint64_t enableSerial() const { return enableSerial_; }

 private:
  Ref<RectTransform> rect_;
  float scaleFactor_ = 1.0f;
  uint64_t enableSerial_ = 0;
};

}  // namespace engine::ui
