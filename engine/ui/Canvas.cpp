/*
 * Sizes and places a screen-space UI root. Enabling a canvas registers it with the UI system and,
 * if it is a root and the screen size is known, fits it at once; later fits go through the same
 * FitToScreen, which takes its factor from ScaleFactorFor.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Canvas);

namespace {
// Shared by all canvases and raised before use, so 0 means never enabled. Enabling a canvas again
// gives it a new, higher number, which puts it last among equals in sortingOrder.
uint64_t gEnableSerial = 0;
}

void Canvas::Visit(FieldVisitor& v) {
  v.Field("sortingOrder", sortingOrder);
  int mode = static_cast<int>(scaleMode);
  v.EnumField("scaleMode", mode, {"ConstantPixelSize", "ScaleWithScreenSize"});
  scaleMode = mode == 0 ? CanvasScaleMode::ConstantPixelSize : CanvasScaleMode::ScaleWithScreenSize;
  v.Field("referenceResolution", referenceResolution);
  v.Field("matchWidthOrHeight", matchWidthOrHeight);
  v.Field("scaleFactor", constantScaleFactor);
  v.Field("dontDestroyOnLoad", dontDestroyOnLoad);
}

void Canvas::Awake() {
  rect_ = RectTransform::Require(gameObject());
  if (dontDestroyOnLoad) world().DontDestroyOnLoad(gameObject());
}

void Canvas::OnEnable() {
  enableSerial_ = ++gEnableSerial;
  if (UiSystem* ui = UiSystem::Of(world())) ui->RegisterCanvas(this);
  // Creation and start steps lay things out from their rectangles before the UI system's
  // first frame: a root canvas has the screen's size from the moment it is enabled.
  const Screen& screen = world().screen();
  if (screen.width > 0 && screen.height > 0 && isRootCanvas()) FitToScreen(screen.width, screen.height);
}

void Canvas::OnDisable() {}

float Canvas::ScaleFactorFor(int w, int h) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) {
    return constantScaleFactor > 0.0f && std::isfinite(constantScaleFactor) ? constantScaleFactor : 1.0f;
  }
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
  // Blending logarithms multiplies ratios instead of averaging them. A 2160x1920 screen against
  // 1080x1920 has ratios 2 and 1; a match of 0.5 gives 2^0.5, about 1.41, not 1.5.
  float m = Clamp01(matchWidthOrHeight);
  float lw = std::log2(static_cast<float>(w) / referenceResolution.x);
  float lh = std::log2(static_cast<float>(h) / referenceResolution.y);
  return std::exp2(lw + (lh - lw) * m);
}

bool Canvas::isRootCanvas() const {
  for (GameObject* g = gameObject()->parent(); g; g = g->parent())
    if (g->GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::FitToScreen(int w, int h) {
  RectTransform* r = rect_.get();
  if (!r) {
    r = RectTransform::Require(gameObject());
    rect_ = r;
  }
  scaleFactor_ = ScaleFactorFor(w, h);
  Transform& t = transform();
  Vec3 centre(w * 0.5f, h * 0.5f, 0.0f);
  Vec3 scale(scaleFactor_, scaleFactor_, 1.0f);
  if (GameObject* p = gameObject()->parent()) {
    // A canvas under a plain object: place it in world space all the same.
    Vec3 ps = p->transform().lossyScale();
    // Dividing by the parent's world scale cancels it: factor 1.5 under a parent scaled 2 gives a
    // local 0.75. A zero parent scale is left out to avoid dividing by it.
    scale = Vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y, 1.0f);
    if (t.position() != centre) t.SetPosition(centre);
  } else if (t.localPosition() != centre) {
    t.SetLocalPosition(centre);
  }
  // Written only when different, so repeated fits to an unchanged screen leave the transform
  // alone.
  if (t.localScale() != scale) t.SetLocalScale(scale);
  if (t.localRotation() != QuatIdentity()) t.SetLocalRotation(QuatIdentity());
  r->SetPivot(Vec2(0.5f));
  r->SetCanvasRootSize(Vec2(static_cast<float>(w), static_cast<float>(h)) / scaleFactor_);
}

}  // namespace engine::ui
