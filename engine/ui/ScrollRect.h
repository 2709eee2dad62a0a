// ScrollRect: a scroll view. Dragging moves its content rectangle inside the viewport
// (the scroll view's own rectangle unless "viewport" names another); released, the
// content keeps gliding (inertia) and slows down by decelerationRate per second.
// Movement types: Unrestricted; Elastic (the content may be pulled past an edge with
// growing resistance and springs back in about `elasticity` seconds); Clamped (the
// content stops at the edges). The viewport clips the content, for drawing and hits.
// normalizedPosition: 0 = bottom / left end, 1 = top / right end, settable from code.
// Scene fields: content, viewport, horizontal, vertical, movementType, elasticity,
// inertia, decelerationRate, scrollSensitivity (per wheel notch), clip. Runs on real time, like every UI animation of a
// phone, so a paused game still scrolls.
#pragma once
#include "engine/core/Object.h"
#include "engine/ui/Listeners.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect final : public Component, public PointerHandler {
  ENGINE_COMPONENT(ScrollRect)

 public:
  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  RectTransform* content() const { return content_.get(); }
  void SetContent(RectTransform* r) { content_ = r; }
  RectTransform* viewport() const;
  void SetViewport(RectTransform* r);

  bool horizontal = false;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 160.0f;  // content units a wheel notch moves

  Vec2 velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  void StopMovement() { velocity_ = Vec2(0.0f); }
  bool dragging() const { return dragging_; }

  float verticalNormalizedPosition() const { return NormalizedPosition(1); }
  float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float value, int axis);

  Listeners<Vec2> onValueChanged;  // normalized position after each move

  // PointerHandler
  bool TakesDrag() const override { return true; }
  bool TakesScroll() const override { return true; }
  void OnScroll(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;

 private:
  struct Bounds {
    Vec2 min{0.0f}, max{0.0f};
    Vec2 size() const { return max - min; }
  };
  Bounds ViewBounds() const;
  Bounds ContentBounds() const;  // in the viewport's local units, grown to the view's size
  Vec2 CalculateOffset(Vec2 delta) const;
  void SetContentPosition(Vec2 p);
  bool Enabled(int axis) const { return axis == 0 ? horizontal : vertical; }

  Ref<RectTransform> content_, viewport_;
  bool clip_ = true;
  bool dragging_ = false;
  Vec2 velocity_{0.0f};
  Vec2 pointerStart_{0.0f};  // viewport local
  Vec2 contentStart_{0.0f};  // anchored position at the drag's start
  Vec2 prevPosition_{0.0f};
  Vec2 elasticVelocity_{0.0f};
  Vec2 lastNotified_{-1.0f};
};

}  // namespace engine::ui
