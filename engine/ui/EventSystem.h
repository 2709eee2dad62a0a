// EventSystem: turns the frame's pointer and touches into UI presses, clicks and drags,
// answers "is this pointer over the UI?" per pointer or finger id, and consumes the
// primary pointer while the UI holds it, so scene colliders underneath never see a tap
// that the UI took (the UI system runs before physics in the frame).
//
// Pointers: the mouse / primary pointer (id -1) while no finger touches the screen;
// otherwise every finger by its id. A pointer is over the UI when a raycast target is
// under it, or when it went down on the UI and is still held (a drag that left the
// slider it started on still belongs to the UI).
// Drag threshold: movement beyond it turns a press into a drag; by default 1.2% of the
// screen's shorter side (13 px on a 1080-wide screen).
#pragma once
#include <array>

#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/ui/PointerHandler.h"

namespace engine::ui {

class UiSystem;
class Graphic;

class EventSystem {
 public:
  explicit EventSystem(UiSystem& ui) : ui_(ui) {}

  void Process(Input& input, int screenWidth, int screenHeight);
  bool IsPointerOverUI(int pointerId) const;
  // Screen pixels; 0 = automatic.
  void SetDragThreshold(float px) { fixedThreshold_ = px; }
  float dragThreshold() const { return threshold_; }
  // The object a pointer pressed (its press handler), or nullptr.
  GameObject* pressedObject(int pointerId) const;
  bool isDragging(int pointerId) const;

 private:
  struct Pointer {
    int id = 0;
    bool inUse = false;  // slot holds a pointer this frame
    bool held = false;   // went down and not yet up
    bool onUi = false;   // went down on a raycast target
    bool over = false;   // this frame: over the UI (see above)
    bool dragging = false;
    Vec2 pressPos{0.0f}, lastPos{0.0f};
    Ref<Component> press;  // component taking the press (and the click)
    Ref<Component> drag;   // component taking a drag
  };
  Pointer* Slot(int id, bool create);
  void Down(Pointer& p, Vec2 pos);
  void Move(Pointer& p, Vec2 pos);
  void Up(Pointer& p, Vec2 pos);
  void Scroll(Vec2 pos, Vec2 notches);
  PointerEventData Data(const Pointer& p, Vec2 pos) const;

  UiSystem& ui_;
  std::array<Pointer, 11> pointers_{};
  int primaryFinger_ = -1;  // the finger that drives Input's primary pointer
  float fixedThreshold_ = 0.0f;
  float threshold_ = 13.0f;
};

PointerHandler* AsHandler(Component* c);

}  // namespace engine::ui
