// Input state for one frame: the primary pointer, touches with finger ids and phases,
// acceleration in g (device axes: x right, y up, z out of the screen) and keys.
// Screen coordinates are pixels with the origin at the bottom left.
// Sources (SDL, scripts, tests) feed it through InputSource before each frame.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
enum class Key { Back, Escape, Space, Enter, Left, Right, Up, Down, Shake, Count };

struct Touch {
  int fingerId = 0;
  Vec2 position{0.0f};
  Vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Primary pointer (left mouse button or first touch). Button index 0 only. A press that
  // went down on the UI is the UI's: from its first frame to its release these read false.
  bool GetMouseButtonDown(int button = 0) const { return button == 0 && pointerDown_ && !pointerConsumed_; }
  bool GetMouseButton(int button = 0) const { return button == 0 && pointerHeld_ && !pointerConsumed_; }
  bool GetMouseButtonUp(int button = 0) const { return button == 0 && pointerUp_ && !pointerConsumed_; }
  Vec2 mousePosition() const { return pointerPosition_; }
  Vec2 pointerDelta() const { return pointerDelta_; }

  // Touches, less the fingers that went down on the UI (those are the UI's until lifted).
  int touchCount() const { return static_cast<int>(sceneTouches().size()); }
  const Touch& GetTouch(int i) const { return sceneTouches().at(static_cast<size_t>(i)); }
  const std::vector<Touch>& touches() const { return sceneTouches(); }

  // The platform's view, UI presses included: what the UI's event system reads.
  struct RawPointer {
    bool down = false, held = false, up = false;
  };
  RawPointer raw() const { return RawPointer{pointerDown_, pointerHeld_, pointerUp_}; }
  const std::vector<Touch>& allTouches() const { return touches_; }

  // Wheel or two-finger scroll this frame, in notches (+y: away from the user, +x: right).
  Vec2 scrollDelta() const { return scrollDelta_; }

  Vec3 acceleration() const { return acceleration_; }
  bool GetKeyDown(Key k) const { return keysDown_[static_cast<int>(k)]; }
  bool GetKey(Key k) const { return keysHeld_[static_cast<int>(k)]; }
  bool backKeyDown() const { return GetKeyDown(Key::Back) || GetKeyDown(Key::Escape); }

  // Answered by the UI event system: is the pointer (-1 = mouse) or finger over a UI element?
  bool IsPointerOverUI(int pointerId = -1) const { return overUi_ ? overUi_(pointerId) : false; }
  void SetPointerOverUIQuery(std::function<bool(int)> query) { overUi_ = std::move(query); }

  // --- fed by input sources ---
  void BeginFrame();  // clears the per-frame edges, keeps held state
  void PointerPress(Vec2 p);
  void PointerMove(Vec2 p);
  void PointerRelease(Vec2 p);
  void TouchEvent(int fingerId, TouchPhase phase, Vec2 p);  // touches also drive the pointer when first
  void SetAcceleration(Vec3 g) { acceleration_ = g; }
  void AddScroll(Vec2 notches) { scrollDelta_ += notches; }
  void KeyPress(Key k);
  void KeyRelease(Key k);
  // Consumes the pointer's edges for this frame (a tap that the UI took).
  void ConsumePointer() { pointerConsumed_ = true; }
  // Takes a key press of this frame away from everything that runs after (a full-screen
  // ad takes the back key). Back and Escape count as one.
  void ConsumeKeyDown(Key k) {
    keysDown_[static_cast<int>(k)] = false;
    if (k == Key::Back || k == Key::Escape)
      keysDown_[static_cast<int>(Key::Back)] = keysDown_[static_cast<int>(Key::Escape)] = false;
  }
  bool pointerConsumed() const { return pointerConsumed_; }
  // The UI holds this finger this frame: it leaves the toys' touches.
  void ClaimTouch(int fingerId);

 private:
  bool pointerDown_ = false, pointerHeld_ = false, pointerUp_ = false, pointerConsumed_ = false;
  bool releasePending_ = false;  // a press and release in the same frame: release next frame
  Vec2 pointerPosition_{0.0f}, pointerDelta_{0.0f}, releaseAt_{0.0f}, scrollDelta_{0.0f};
  int primaryFinger_ = -1;
  std::vector<Touch> touches_;
  std::vector<int> claimed_;  // fingers the UI holds this frame
  const std::vector<Touch>& sceneTouches() const;
  mutable std::vector<Touch> sceneTouches_;  // touches_ less claimed_, rebuilt when stale
  mutable bool sceneTouchesStale_ = true;
  Vec3 acceleration_{0.0f, 0.0f, -1.0f};  // lying flat, screen up
  bool keysDown_[static_cast<int>(Key::Count)] = {};
  bool keysHeld_[static_cast<int>(Key::Count)] = {};
  std::function<bool(int)> overUi_;
};

// Something that feeds Input once per frame (SDL events, a script, a test).
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void Poll(Input& input, float realDt) = 0;
  virtual bool quitRequested() const { return false; }
  // While a script drives the app in a window, the platform source keeps the window
  // alive (events pumped, quit honoured) but feeds no pointer, touch, key or tilt.
  virtual void SetScripted(bool /*scripted*/) {}
  // The window is minimised or hidden (or a phone app is in the background).
  virtual bool appHidden() const { return false; }
};

// The platform's input source (engine/input/SdlInput.cpp registers the SDL one when it
// is linked); the app creates it for window runs.
using PlatformInputFactory = std::unique_ptr<InputSource> (*)();
void SetPlatformInputFactory(PlatformInputFactory f);
PlatformInputFactory GetPlatformInputFactory();

// Input the script runner and tests feed: events queue up and are applied at the start
// of the next frame, in order.
class ScriptedInput final : public InputSource {
 public:
  void Press(Vec2 p) { events_.push_back({Kind::Press, p, 0, TouchPhase::Began, {}}); }
  void Move(Vec2 p) { events_.push_back({Kind::Move, p, 0, TouchPhase::Began, {}}); }
  void Release(Vec2 p) { events_.push_back({Kind::Release, p, 0, TouchPhase::Began, {}}); }
  void Touch(int finger, TouchPhase phase, Vec2 p) { events_.push_back({Kind::Touch, p, finger, phase, {}}); }
  void KeyDown(Key k) { events_.push_back({Kind::KeyDown, {}, static_cast<int>(k), TouchPhase::Began, {}}); }
  void KeyUp(Key k) { events_.push_back({Kind::KeyUp, {}, static_cast<int>(k), TouchPhase::Began, {}}); }
  void Tilt(Vec3 g) { events_.push_back({Kind::Tilt, {}, 0, TouchPhase::Began, g}); }
  Vec2 lastPointer() const { return last_; }
  void Poll(Input& input, float realDt) override;

 private:
  enum class Kind { Press, Move, Release, Touch, KeyDown, KeyUp, Tilt };
  struct Event {
    Kind kind;
    Vec2 p;
    int id;
    TouchPhase phase;
    Vec3 g;
  };
  std::vector<Event> events_;
  Vec2 last_{0.0f};
};

}  // namespace engine
