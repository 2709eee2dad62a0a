/*
 * Turns raw mouse and touch input into press, drag, tap and scroll calls on UI components. Process
 * runs the frame: it finds a slot for the mouse or finger and passes the position to Down, Move or
 * Up. Down raycasts and climbs the hit object's parents for a press and a drag component; Move and
 * Up then work with those two, wherever the pointer has gone since. The slot's onUi flag, set at
 * Down, decides whether the touch is claimed or the primary pointer consumed, so it has to outlive
 * Up within the frame.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

// PointerHandler is a separate base from Component, hence the dynamic_cast. Null in gives null
// out, so callers can pass an empty reference and test the result once.
PointerHandler* AsHandler(Component* c) { return c ? dynamic_cast<PointerHandler*>(c) : nullptr; }

namespace {

// From the hit object up: the first enabled component that takes presses / drags.
void FindHandlers(GameObject* hit, Component*& press, Component*& drag) {
  press = nullptr;
  drag = nullptr;
  // The two roles are filled separately: for a button inside a scrolling list, press can be the
  // button while drag is the list further up. The climb goes on until both are found or the
  // parents run out.
  for (GameObject* g = hit; g && !(press && drag); g = g->parent()) {
    for (const auto& c : g->components()) {
      if (!c->isActiveAndEnabled()) continue;
      PointerHandler* h = dynamic_cast<PointerHandler*>(c.get());
      if (!h) continue;
      if (!press && h->TakesPress()) press = c.get();
      if (!drag && h->TakesDrag()) drag = c.get();
    }
  }
}

}  // namespace

EventSystem::Pointer* EventSystem::Slot(int id, bool create) {
  for (Pointer& p : pointers_)
    if (p.inUse && p.id == id) return &p;
  if (!create) return nullptr;
  for (Pointer& p : pointers_)
    if (!p.inUse) {
      // Wipes what the slot's last pointer left behind, such as its onUi flag and handler
      // references.
      p = Pointer{};
      p.id = id;
      p.inUse = true;
      return &p;
    }
  return nullptr;  // more fingers than slots: the extra ones are not UI pointers
}

PointerEventData EventSystem::Data(const Pointer& p, Vec2 pos) const {
  PointerEventData d;
  d.pointerId = p.id;
  d.position = pos;
  d.pressPosition = p.pressPos;
  // Measured from lastPos, so Move may update lastPos only after the handlers have run. Going from
  // (100, 50) to (104, 50) gives (4, 0).
  d.delta = pos - p.lastPos;
  return d;
}

void EventSystem::Down(Pointer& p, Vec2 pos) {
  p.held = true;
  p.dragging = false;
  p.pressPos = pos;
  p.lastPos = pos;
  Graphic* hit = ui_.Raycast(pos);
  p.onUi = hit != nullptr;
  p.press = nullptr;
  p.drag = nullptr;
  // A press off the UI still leaves the slot held, but with onUi false and no handlers, so later
  // moves call nobody.
  if (!hit) return;
  Component *press, *drag;
  FindHandlers(hit->gameObject(), press, drag);
  p.press = press;
  p.drag = drag;
  PointerEventData d = Data(p, pos);
  if (PointerHandler* h = AsHandler(press)) h->OnPress(d);
  // A handler that drags at once, such as ColorPicker, gets its begin and first drag in the same
  // call as the press. If another component took the press, that press is cancelled, since no tap
  // can follow.
  if (PointerHandler* h = AsHandler(p.drag.get()); h && h->DragsAtOnce()) {
    p.dragging = true;
    if (p.press.get() != p.drag.get()) {
      if (PointerHandler* ph = AsHandler(p.press.get())) ph->OnPressCancel();
      p.press = nullptr;
    }
    h->OnBeginDrag(d);
    h->OnDrag(d);
  }
}

void EventSystem::Move(Pointer& p, Vec2 pos) {
  if (!p.held) return;
  // With a threshold of 13, a press at (100, 100) moved to (110, 108) is 12.8 away and can still
  // tap; at (112, 108) it is 14.4 away and becomes a drag.
  if (!p.dragging && glm::length(pos - p.pressPos) > threshold_) {
    // Too far for a tap: this is a drag now, and nothing gets clicked.
    p.dragging = true;
    // A component that takes both roles keeps its press and still gets OnRelease at the end.
    // Otherwise the press is cancelled, also when nothing takes the drag.
    if (PointerHandler* ph = AsHandler(p.press.get()); ph && p.press.get() != p.drag.get()) {
      ph->OnPressCancel();
      p.press = nullptr;
    }
    if (PointerHandler* h = AsHandler(p.drag.get())) {
      PointerEventData d = Data(p, pos);
      d.position = p.pressPos;  // the drag begins where the pointer went down
      h->OnBeginDrag(d);
    }
  }
  if (p.dragging && pos != p.lastPos) {
    if (PointerHandler* h = AsHandler(p.drag.get())) h->OnDrag(Data(p, pos));
  }
  p.lastPos = pos;
}

void EventSystem::Up(Pointer& p, Vec2 pos) {
  if (!p.held) return;
  // The last stretch of movement counts: it may cross the threshold here and cancel the press, so
  // p.press is read only afterwards. It also sets lastPos to pos, which makes the delta in d zero.
  Move(p, pos);
  PointerEventData d = Data(p, pos);
  Component* press = p.press.get();
  if (p.dragging) {
    if (PointerHandler* h = AsHandler(p.drag.get())) h->OnEndDrag(d);
  }
  if (PointerHandler* h = AsHandler(press)) {
    h->OnRelease(d);
    if (!p.dragging && press->isActiveAndEnabled()) {
      // A click: released over the object that was pressed.
      Component *upPress = nullptr, *upDrag = nullptr;
      if (Graphic* hit = ui_.Raycast(pos)) FindHandlers(hit->gameObject(), upPress, upDrag);
      if (upPress == press) h->OnTap(d);
    }
  }
  // onUi is left as it is, because Process still reads it after Up to claim the finger's final
  // frame.
  p.held = false;
  p.dragging = false;
  p.press = nullptr;
  p.drag = nullptr;
}

void EventSystem::Scroll(Vec2 pos, Vec2 notches) {
  Graphic* hit = ui_.Raycast(pos);
  for (GameObject* g = hit ? hit->gameObject() : nullptr; g; g = g->parent())
    for (const auto& c : g->components()) {
      PointerHandler* h = c->isActiveAndEnabled() ? dynamic_cast<PointerHandler*>(c.get()) : nullptr;
      // The innermost enabled component that takes scrolling gets the notches; ancestors see them
      // only if nothing below wanted them.
      if (!h || !h->TakesScroll()) continue;
      PointerEventData d;
      d.position = pos;
      d.scroll = notches;
      h->OnScroll(d);
      return;
    }
}

void EventSystem::Process(Input& input, int w, int h) {
  // A 1080 x 1920 screen gives 12.96 pixels; a 400-wide one would give 4.8 and is raised to 6.
  threshold_ = fixedThreshold_ > 0.0f ? fixedThreshold_ : std::max(6.0f, 0.012f * static_cast<float>(std::min(w, h)));
  const bool touching = !input.allTouches().empty();
  bool anyFingerSlot = false;
  // Finger slots keep the touch branch running for a frame after the last touch is gone, so that
  // they get released and freed.
  for (const Pointer& p : pointers_) anyFingerSlot |= p.inUse && p.id >= 0;

  if (touching || anyFingerSlot) {
    // A mouse pointer still held from before the first touch is let go.
    if (Pointer* m = Slot(-1, false)) {
      Up(*m, m->lastPos);
      m->inUse = false;
    }
    if (input.raw().down) {
      primaryFinger_ = -1;
      // The primary finger is recognised by having begun exactly where Input reports the mouse
      // position.
      for (const Touch& t : input.allTouches())
        if (t.phase == TouchPhase::Began && t.position == input.mousePosition()) primaryFinger_ = t.fingerId;
    }
    for (const Touch& t : input.allTouches()) {
      Pointer* p = Slot(t.fingerId, t.phase == TouchPhase::Began);
      if (!p) continue;
      if (t.phase == TouchPhase::Began) {
        if (p->held) Up(*p, t.position);
        Down(*p, t.position);
      } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        Up(*p, t.position);
      } else {
        Move(*p, t.position);
      }
      p->over = p->onUi || ui_.Raycast(t.position) != nullptr;
    }
    // Slots whose finger left (ended last frame) are freed.
    for (Pointer& p : pointers_) {
      if (!p.inUse || p.id < 0) continue;
      bool present = false;
      for (const Touch& t : input.allTouches()) present |= t.fingerId == p.id;
      // An ended finger is no longer held but still listed, so its slot stays for this frame's
      // claim and is freed once the touch has gone. A finger that vanishes without an end is
      // released at its last position.
      if (!present || !p.held) {
        if (p.held) Up(p, p.lastPos);
        if (!present) p.inUse = false;
      }
    }
    // Fingers that went down on the UI stay the UI's until lifted (the frame they end too).
    for (const Pointer& p : pointers_)
      if (p.inUse && p.id >= 0 && p.onUi) input.ClaimTouch(p.id);
    if (Pointer* pf = Slot(primaryFinger_, false); pf && pf->onUi) input.ConsumePointer();
    return;
  }

  Pointer* m = Slot(-1, true);
  Vec2 pos = input.mousePosition();
  if (input.scrollDelta() != Vec2(0.0f)) Scroll(pos, input.scrollDelta());
  const Input::RawPointer raw = input.raw();
  if (raw.down) {
    // A new press while the old one is still held means the release was not seen; finish the old
    // one first.
    if (m->held) Up(*m, pos);
    Down(*m, pos);
  } else if (m->held) {
    Move(*m, pos);
  }
  // Worked out before Up clears held; otherwise the frame of the release would reach the scene.
  bool consumed = m->held && m->onUi;
  // Also lets go when the button is up but no release was reported. A down and up in one frame
  // pass through Down and then Up, which can still tap.
  if (raw.up || (m->held && !raw.held)) {
    consumed = m->onUi;
    Up(*m, pos);
  }
  m->over = (m->held && m->onUi) || ui_.Raycast(pos) != nullptr;
  if (consumed) input.ConsumePointer();
  if (!m->held) m->onUi = false;
}

bool EventSystem::IsPointerOverUI(int id) const {
  for (const Pointer& p : pointers_)
    if (p.inUse && p.id == id) return p.over;
  // The primary pointer while fingers are down: the primary finger.
  if (id == -1 && primaryFinger_ >= 0)
    for (const Pointer& p : pointers_)
      if (p.inUse && p.id == primaryFinger_) return p.over;
  return false;
}

GameObject* EventSystem::pressedObject(int id) const {
  // Becomes null once the press is cancelled by a drag, even though the pointer is still down.
  for (const Pointer& p : pointers_)
    if (p.inUse && p.id == id && p.press) return p.press->gameObject();
  return nullptr;
}

bool EventSystem::isDragging(int id) const {
  for (const Pointer& p : pointers_)
    if (p.inUse && p.id == id) return p.dragging;
  return false;
}

}  // namespace engine::ui
