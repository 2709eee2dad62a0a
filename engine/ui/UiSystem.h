// UiSystem: the UI server ("ui", order 50). Each frame it fits the root canvases to the
// screen, lays out rectangles that changed, runs the event system (before physics, so a
// tap the UI takes never reaches a collider), advances tweens after the late updates,
// and fills the render system's overlay batch in its Draw (before the renderer draws it).
//
//   auto ui = std::make_unique<engine::ui::UiSystem>(world);   // what the "ui" factory does
//   world.AddSystem(ui.get());
//   engine::ui::UiSystem::Of(world)->tweens().MoveAnchoredY(panel, 0.0f, 0.75f);
//
// Drawing order: canvases by sortingOrder (ties: enabled first, drawn first); inside a
// canvas, depth first in hierarchy order. Hits go the other way: the last drawn raycast
// target under the pointer is hit. A ScrollRect's viewport clips what lies inside it,
// for drawing and for hits. With no render system (logic tests) everything but the
// submission works; DrawInto fills any batch.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Overlay.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Tween.h"

namespace engine::ui {

class Canvas;
class Graphic;
class RectTransform;

class UiSystem final : public EngineSystem {
 public:
  explicit UiSystem(World& world);
  ~UiSystem() override;
  static UiSystem* Of(const World& world);

  int order() const override { return 50; }
  void TakeInput() override;
  void LateFrame() override;
  void Draw() override;
  void AfterSceneChange() override;
  bool ScreenRectOf(const GameObject& obj, Vec4& rect) const override;

  // Lays out every canvas for the current screen (done by TakeInput and Draw).
  void Layout();
  // Appends every visible graphic, in drawing order, to `batch`.
  void DrawInto(OverlayBatch& batch);
  // The topmost raycast target under a screen point (drawing order), or nullptr.
  Graphic* Raycast(Vec2 screenPoint);

  Tweener& tweens() { return tweens_; }
  EventSystem& events() { return events_; }
  World& world() const { return world_; }

  void RegisterCanvas(Canvas* c);
  // Root canvases in drawing order (current after Layout).
  const std::vector<Canvas*>& canvases() const { return sorted_; }
  size_t graphicCount() const { return hits_.size(); }

 private:
  struct HitEntry {
    Ref<Graphic> graphic;
    Vec4 clip;  // x, y, w, h; w < 0 = none
  };
  struct ClipFrame {
    Vec4 rect;
  };
  void CollectCanvases();
  // Depth-first walk: lays out, collects raycast targets and (with a batch) draws.
  void Walk(GameObject* obj, Vec2 parentSize, Vec2 parentMin, Vec4 clip, OverlayBatch* batch);

  World& world_;
  Tweener tweens_;
  EventSystem events_;
  std::vector<Ref<Canvas>> registered_;
  std::vector<Canvas*> sorted_;
  std::vector<HitEntry> hits_;  // drawing order, rebuilt every walk
  std::vector<OverlayVertex> scratch_;
  bool hitsCurrent_ = false;
};

}  // namespace engine::ui
