// PointerHandler: what a UI component implements to take pointer input from the event
// system (Button, Slider, ScrollRect, ColorPicker).
//
// On a press, the event system finds the topmost raycast target under the pointer
// (hit order = draw order: what is drawn last is hit first) and, from that object up
// through its parents, the first component that takes presses and the first that takes
// drags. A pointer that moves further than the drag threshold from where it went down
// becomes a drag: the press is cancelled (no click) and the drag handler, if any, gets
// the drag. A click is a release without a drag over the object that was pressed.
#pragma once
#include "engine/math/Math.h"

namespace engine::ui {

struct PointerEventData {
  int pointerId = -1;        // -1 mouse / primary pointer, else the finger id
  Vec2 position{0.0f};       // screen pixels
  Vec2 pressPosition{0.0f};  // where the pointer went down
  Vec2 delta{0.0f};          // movement since the last event
  Vec2 scroll{0.0f};         // wheel notches (OnScroll only)
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool TakesPress() const { return false; }
  virtual bool TakesDrag() const { return false; }
  // Drags that start at the press, without waiting for the threshold (sliders).
  virtual bool DragsAtOnce() const { return false; }
  // The wheel over it (or over its children): scroll views.
  virtual bool TakesScroll() const { return false; }

  virtual void OnPress(const PointerEventData&) {}
  virtual void OnRelease(const PointerEventData&) {}
  virtual void OnTap(const PointerEventData&) {}
  virtual void OnPressCancel() {}  // the press became a drag or its object went away
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
  virtual void OnScroll(const PointerEventData&) {}
};

}  // namespace engine::ui
