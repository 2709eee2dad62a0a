/*
 * Turns pointer, touch and key events into state that stays stable for one frame. BeginFrame
 * clears the previous frame's edges and has to run before the sources feed new events, or it would
 * wipe them. The first finger down also drives the pointer, and touches claimed by the UI are
 * filtered out of the scene's view. Scripted events go through the same feeding methods as real
 * ones.
 */
#include "engine/input/Input.h"

#include <algorithm>

namespace engine {

void Input::BeginFrame() {
  // Claims last one frame, so the UI has to claim a finger again in each frame it holds it.
  claimed_.clear();
  sceneTouchesStale_ = true;
  pointerDown_ = false;
  pointerUp_ = false;
  pointerConsumed_ = false;
  pointerDelta_ = Vec2(0.0f);
  scrollDelta_ = Vec2(0.0f);
  // Must follow the clearing above, which would otherwise erase this up edge. A tap within frame 5
  // reads down and held in frame 5, then up and not held in frame 6.
  if (releasePending_) {  // the release of last frame's quick tap
    releasePending_ = false;
    pointerPosition_ = releaseAt_;
    pointerHeld_ = false;
    pointerUp_ = true;
  }
  for (bool& k : keysDown_) k = false;
  // Ended touches leave; the others become stationary until moved.
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
      touches_.end());
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.0f);
  }
}

void Input::PointerPress(Vec2 p) {
  pointerDelta_ += p - pointerPosition_;
  pointerPosition_ = p;
  pointerDown_ = true;
  pointerHeld_ = true;
}

void Input::PointerMove(Vec2 p) {
  // Moves within a frame add up: from (0,0) to (10,0) and then (10,5) gives a delta of (10,5).
  pointerDelta_ += p - pointerPosition_;
  pointerPosition_ = p;
}

void Input::PointerRelease(Vec2 p) {
  if (pointerDown_) {  // pressed this very frame: keep it held for one frame
    releasePending_ = true;
    releaseAt_ = p;
    return;
  }
  pointerPosition_ = p;
  pointerHeld_ = false;
  pointerUp_ = true;
}

void Input::ClaimTouch(int fingerId) {
  if (std::find(claimed_.begin(), claimed_.end(), fingerId) != claimed_.end()) return;
  claimed_.push_back(fingerId);
  sceneTouchesStale_ = true;
}

// Without claims the full list is returned uncopied. Otherwise the filtered copy is rebuilt only
// after a touch event, a claim or a new frame, so the reference should not be kept beyond those.
const std::vector<Touch>& Input::sceneTouches() const {
  if (claimed_.empty()) return touches_;
  if (sceneTouchesStale_) {
    sceneTouches_.clear();  // keeps its capacity: no allocation in steady play
    for (const Touch& t : touches_)
      if (std::find(claimed_.begin(), claimed_.end(), t.fingerId) == claimed_.end()) sceneTouches_.push_back(t);
    sceneTouchesStale_ = false;
  }
  return sceneTouches_;
}

void Input::TouchEvent(int fingerId, TouchPhase phase, Vec2 p) {
  sceneTouchesStale_ = true;
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
  if (phase == TouchPhase::Began) {
    if (it == touches_.end()) {
      touches_.push_back(Touch{fingerId, p, Vec2(0.0f), TouchPhase::Began});
    } else {
      it->phase = TouchPhase::Began;
      it->position = p;
    }
    // Negative means no primary finger, so finger ids must not be negative. Once the primary
    // lifts, fingers already down don't take over; the next one to begin does.
    if (primaryFinger_ < 0) {
      primaryFinger_ = fingerId;
      PointerPress(p);
    }
    return;
  }
  if (it != touches_.end()) {
    it->deltaPosition += p - it->position;
    it->position = p;
    if (phase == TouchPhase::Moved) {
      // A finger that lands and moves in one frame keeps Began, so its start isn't missed; the
      // movement still shows in its delta.
      if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
      it->phase = phase;
    }
  }
  if (fingerId == primaryFinger_) {
    if (phase == TouchPhase::Moved) {
      PointerMove(p);
    } else if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
      primaryFinger_ = -1;
      PointerRelease(p);
    }
  }
}

void Input::KeyPress(Key k) {
  int i = static_cast<int>(k);
  // Key repeats while held make no new down edge.
  if (!keysHeld_[i]) keysDown_[i] = true;
  keysHeld_[i] = true;
}

// The down edge stays, so a key pressed and released within one frame still reads as pressed that
// frame.
void Input::KeyRelease(Key k) { keysHeld_[static_cast<int>(k)] = false; }

namespace {
PlatformInputFactory& Platform() {
  // Being local, it is initialised on first use, so a factory can be registered during static
  // initialisation; it is null until then.
  static PlatformInputFactory f = nullptr;
  return f;
}
}  // namespace

void SetPlatformInputFactory(PlatformInputFactory f) { Platform() = f; }
PlatformInputFactory GetPlatformInputFactory() { return Platform(); }

// Scripted input: queued events applied in order at the start of the next frame.

void ScriptedInput::Poll(Input& input, float) {
  // The whole queue is applied in one poll, so a Press and Release queued together become a tap
  // whose release shows a frame later.
  for (const Event& e : events_) {
    switch (e.kind) {
      case Kind::Press:
        input.PointerPress(e.p);
        last_ = e.p;
        break;
      case Kind::Move:
        input.PointerMove(e.p);
        last_ = e.p;
        break;
      case Kind::Release:
        input.PointerRelease(e.p);
        last_ = e.p;
        break;
      case Kind::Touch:
        input.TouchEvent(e.id, e.phase, e.p);
        break;
      case Kind::KeyDown:
        input.KeyPress(static_cast<Key>(e.id));
        break;
      case Kind::KeyUp:
        input.KeyRelease(static_cast<Key>(e.id));
        break;
      case Kind::Tilt:
        input.SetAcceleration(e.g);
        break;
    }
  }
  events_.clear();
}

}  // namespace engine
