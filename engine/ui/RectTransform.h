// RectTransform: the rectangle of a UI object, laid out inside its parent's rectangle.
//
// It is a component beside the object's Transform (every UI component adds one to its
// object when it is missing). The rectangle owns the Transform's local x and y: after a
// layout, localPosition = anchor reference point + anchoredPosition. Rotation and scale
// are the Transform's own local rotation and scale. World space for UI objects is screen
// pixels (origin bottom left): each root canvas sits at the screen centre with its scale
// factor, so `transform().position()` of a UI object is its pivot on the screen.
//
// Layout (parent rectangle P in the parent's local units, relative to its pivot):
//   anchor box   = P.min + anchorMin * P.size .. P.min + anchorMax * P.size
//   size         = (anchorMax - anchorMin) * P.size + sizeDelta
//   localPos.xy  = lerp(anchor box min, anchor box max, pivot) + anchoredPosition
//   own rect     = (-pivot * size, size), relative to the pivot
// A rectangle is recomputed only when one of its inputs or its parent's size changed.
// A direct write of the Transform's local position (code that moves UI objects through
// their Transform) is noticed at the next layout and turned into anchoredPosition.
#pragma once
#include "engine/core/Object.h"

namespace engine::ui {

class Graphic;
class Canvas;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class Edge { Left, Right, Top, Bottom };

class RectTransform final : public Component {
  ENGINE_COMPONENT(RectTransform)

 public:
  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // The object's RectTransform, added when missing.
  static RectTransform* Require(GameObject* obj);

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const;
  Vec2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  void SetSizeDelta(Vec2 v);
  // Size along one axis (0 = x, 1 = y) whatever the anchors, keeping them.
  void SetSizeWithCurrentAnchors(int axis, float size);
  // Anchors both ends of the axis to one parent edge; places the rectangle `inset` away
  // from that edge with the given size (a list container measured down from the top).
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // Edges relative to the anchor box: offsetMin = bottom-left corner minus the anchor
  // box's bottom-left, offsetMax = top-right corner minus the anchor box's top-right.
  void SetOffsets(Vec2 offsetMin, Vec2 offsetMax);
  // Stretches over the whole parent, `inset` in from every edge.
  void StretchToParent(float inset = 0.0f) {
    SetAnchors(Vec2(0.0f), Vec2(1.0f));
    SetOffsets(Vec2(inset), Vec2(-inset));
  }

  // The laid-out rectangle in local units, relative to the pivot.
  Rect rect() const;
  Vec2 size() const { return rect().size(); }

  // Local position of the pivot in the parent's units (z from the Transform), and the
  // pivot in world space (screen pixels). Setting either goes through anchoredPosition.
  Vec3 localPosition() const;
  void SetLocalPosition(const Vec3& p);
  Vec3 position() const;
  void SetPosition(const Vec3& worldPoint);

  // The four corners in screen pixels: bottom left, top left, top right, bottom right.
  void GetWorldCorners(Vec2 out[4]) const;
  // Axis-aligned bounds of the corners, in screen pixels.
  Rect ScreenRect() const;
  // Is a screen point inside the (possibly rotated) rectangle?
  bool ContainsScreenPoint(Vec2 screenPoint) const;
  // Screen point -> local point relative to the pivot; false when the rectangle is
  // degenerate (zero scale).
  bool ScreenToLocal(Vec2 screenPoint, Vec2& local) const;
  Vec2 LocalToScreen(Vec2 local) const;

  // Brings this rectangle and its ancestors up to date (the UI system does this every
  // frame; call it after changing a parent when reading results in the same frame).
  void EnsureLayout() const;

  // The UI components on this object, registered by themselves.
  Graphic* graphic() const { return graphic_; }
  void SetGraphic(Graphic* g) { graphic_ = g; }
  Canvas* canvas() const;  // the nearest canvas above or on this object
  RectTransform* parentRect() const;

  // Bumped every time the laid-out size changes (graphics rebuild their geometry).
  uint32_t layoutVersion() const { return layoutVersion_; }

  // --- used by the canvas's per-frame pass (parents are laid out before children) ---
  void LayoutWithin(Vec2 parentSize, Vec2 parentMin) const;
  Rect cachedRect() const;  // the last layout's rectangle, without updating
  Vec2 cachedSize() const { return size_; }
  void SetCanvasRootSize(Vec2 size);  // a root canvas sets its own rectangle
  bool isCanvasRoot() const { return isCanvasRoot_; }
  // Children are clipped to this rectangle (a scroll view's viewport).
  bool clipsChildren() const { return clipsChildren_; }
  void SetClipsChildren(bool on) { clipsChildren_ = on; }

 private:
  friend class Canvas;
  Vec2 AnchorReference(Vec2 parentSize, Vec2 parentMin) const;
  void ParentBox(Vec2& size, Vec2& min) const;
  void AdoptTransformWrite() const;  // a direct Transform write becomes anchoredPosition

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  mutable Vec2 anchoredPosition_{0.0f};
  Vec2 sizeDelta_{100.0f, 100.0f};

  // Layout cache: what the last layout saw and produced.
  mutable bool layoutDirty_ = true;
  mutable bool wrotePosition_ = false;  // the Transform holds a position we wrote
  mutable Vec2 writtenLocal_{0.0f};     // ... namely this one
  mutable Vec2 seenParentSize_{-1.0f};
  mutable Vec2 seenParentMin_{0.0f};
  mutable Vec2 size_{100.0f, 100.0f};
  mutable uint32_t layoutVersion_ = 1;
  mutable bool baselineSet_ = false;
  mutable Vec2 awakeLocal_{0.0f};  // the Transform's position before our first write
  bool isCanvasRoot_ = false;
  bool clipsChildren_ = false;
  mutable GameObject* cachedParentObj_ = nullptr;
  mutable Ref<RectTransform> cachedParent_;
  Graphic* graphic_ = nullptr;
};

}  // namespace engine::ui
