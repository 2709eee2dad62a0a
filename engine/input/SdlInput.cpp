// The SDL input source for window runs: mouse and touch drive the pointer and touches,
// a real accelerometer drives the acceleration where SDL has one; otherwise the arrow
// keys or WASD tilt the device smoothly and Space shakes it. Escape and Backspace are
// the back key. Window pixels map to logical pixels through Screen's window fit.
#include <SDL.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

constexpr float kTiltAngle = 0.6f;     // radians of keyboard tilt at full press
constexpr float kTiltResponse = 6.0f;  // 1/s: how fast the keyboard tilt follows the keys
constexpr float kShakeSeconds = 0.35f;
constexpr float kStandardGravity = 9.80665f;

// One Poll call empties SDL's event queue through Handle, then UpdateAcceleration sets the
// acceleration once. Handle and UpdateAcceleration share the shake timer, and the quit and hidden
// flags are kept here for the caller to read.
class SdlInput final : public InputSource {
 public:
  SdlInput() {
    // With both hints off SDL makes no mouse events from touches and no touches from the mouse.
    // Otherwise one finger would arrive twice, as a touch and as a pointer press.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_SENSOR) != 0) {
      LogWarning("input: SDL events are not available: ", SDL_GetError());
      return;
    }
    // Stays false when the init failed, which turns Poll into a no-op and keeps the destructor
    // from quitting subsystems that were not started.
    ok_ = true;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
      if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
      // An accelerometer that fails to open is passed over and the next one is tried. If none
      // opens, sensor_ stays null and the keyboard tilt takes over.
      sensor_ = SDL_SensorOpen(i);
      if (sensor_) {
        LogInfo("input: using the accelerometer ", SDL_SensorGetDeviceName(i));
        break;
      }
    }
  }
  ~SdlInput() override {
    // The sensor has to be closed while its subsystem is still running.
    if (sensor_) SDL_SensorClose(sensor_);
    if (ok_) SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_SENSOR);
  }

  bool quitRequested() const override { return quit_; }
  bool appHidden() const override { return hidden_; }
  void SetScripted(bool scripted) override { scripted_ = scripted; }

  void Poll(Input& input, float dt) override {
    if (!ok_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // Scripted runs still drain the queue, but real input is dropped and the acceleration is
      // left alone, so neither disturbs the script. Closing the window still works.
      if (scripted_) {
        if (e.type == SDL_QUIT) quit_ = true;
        continue;
      }
      Handle(input, e);
    }
    if (!scripted_) UpdateAcceleration(input, dt);
  }

 private:
  // SDL counts y down from the top of the window, so y is flipped before the fit is undone. In a
  // window 720 high with offset (0, 50) and scale 2, y = 20 becomes 700, then (700 - 50) / 2 =
  // 325. Without a World the result stays in window pixels.
  static Vec2 Logical(float windowX, float windowY, int windowId) {
    World* w = World::Current();
    int ww = 0, wh = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(static_cast<Uint32>(windowId))) SDL_GetWindowSize(win, &ww, &wh);
    Vec2 p(windowX, static_cast<float>(wh) - windowY);
    if (!w) return p;
    const Screen& s = w->screen();
    float scale = s.windowScale > 0.0f ? s.windowScale : 1.0f;
    return (p - s.windowOffset) / scale;
  }

  // Returns false and leaves out unwritten for keys the engine does not use, so callers may read
  // it only after true.
  static bool KeyOf(SDL_Keycode k, Key& out) {
    switch (k) {
      case SDLK_ESCAPE:
        out = Key::Escape;
        return true;
      case SDLK_BACKSPACE:
      case SDLK_AC_BACK:
        out = Key::Back;
        return true;
      case SDLK_SPACE:
        out = Key::Space;
        return true;
      case SDLK_RETURN:
        out = Key::Enter;
        return true;
      case SDLK_LEFT:
      case SDLK_a:
        out = Key::Left;
        return true;
      case SDLK_RIGHT:
      case SDLK_d:
        out = Key::Right;
        return true;
      case SDLK_UP:
      case SDLK_w:
        out = Key::Up;
        return true;
      case SDLK_DOWN:
      case SDLK_s:
        out = Key::Down;
        return true;
      default:
        return false;
    }
  }

  void Handle(Input& input, const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
          hidden_ = true;
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                 e.window.event == SDL_WINDOWEVENT_MAXIMIZED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
          hidden_ = false;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        hidden_ = true;
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        hidden_ = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT)
          input.PointerPress(Logical(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                     static_cast<int>(e.button.windowID)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
          input.PointerRelease(Logical(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                       static_cast<int>(e.button.windowID)));
        break;
      case SDL_MOUSEWHEEL: {
        // Touchpads send fractions of a notch; "flipped" devices report the other way.
        float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
#if SDL_VERSION_ATLEAST(2, 0, 18)
        input.AddScroll(Vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
#else
        input.AddScroll(Vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) * flip);
#endif
        break;
      }
      case SDL_MOUSEMOTION:
        input.PointerMove(Logical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y),
                                  static_cast<int>(e.motion.windowID)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        World* w = World::Current();
        float lw = w ? static_cast<float>(w->screen().width) : 1.0f;
        float lh = w ? static_cast<float>(w->screen().height) : 1.0f;
        // Finger positions are fractions of the window with y down. On a 400 x 800 screen (0.25,
        // 0.2) becomes (100, 640).
        Vec2 p(e.tfinger.x * lw, (1.0f - e.tfinger.y) * lh);
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                    : TouchPhase::Moved;
        // SDL's finger ids are 64-bit; keeping the low 31 bits gives an int that is never
        // negative.
        input.TouchEvent(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), phase, p);
        break;
      }
      case SDL_KEYDOWN: {
        // Auto-repeat is ignored, or holding Space would keep restarting the shake timer.
        if (e.key.repeat) break;
        Key k;
        if (KeyOf(e.key.keysym.sym, k)) {
          input.KeyPress(k);
          if (k == Key::Space) {
            // The shaking motion runs for its full time even if Space is let go at once, while
            // Key::Shake follows the key itself.
            shakeLeft_ = kShakeSeconds;
            input.KeyPress(Key::Shake);
          }
        }
        break;
      }
      case SDL_KEYUP: {
        Key k;
        if (KeyOf(e.key.keysym.sym, k)) {
          input.KeyRelease(k);
          if (k == Key::Space) input.KeyRelease(Key::Shake);
        }
        break;
      }
      default:
        break;
    }
  }

  // With a sensor open the keyboard tilt and shake motion are skipped. A failed or non-finite
  // reading sets nothing for this poll.
  void UpdateAcceleration(Input& input, float dt) {
    if (sensor_) {
      float v[3];
      if (SDL_SensorGetData(sensor_, v, 3) == 0) {
        // SDL reports the reaction to gravity in m/s^2; the app's convention is the pull
        // of gravity in g (lying flat, screen up: (0, 0, -1)).
        Vec3 g(-v[0] / kStandardGravity, -v[1] / kStandardGravity, -v[2] / kStandardGravity);
        if (IsFinite(g)) input.SetAcceleration(g);
      }
      return;
    }
    // Opposite keys held together cancel to zero.
    float tx = (input.GetKey(Key::Right) ? 1.0f : 0.0f) - (input.GetKey(Key::Left) ? 1.0f : 0.0f);
    float ty = (input.GetKey(Key::Up) ? 1.0f : 0.0f) - (input.GetKey(Key::Down) ? 1.0f : 0.0f);
    // Exponential easing, so the tilt moves at the same pace at any frame rate: at dt = 1/60 k is
    // about 0.095, and two half steps equal one whole step. Clamping dt at zero keeps k from going
    // negative, which would push the tilt away from its goal.
    float k = 1.0f - std::exp(-kTiltResponse * std::max(dt, 0.0f));
    tiltX_ += (tx * kTiltAngle - tiltX_) * k;
    tiltY_ += (ty * kTiltAngle - tiltY_) * k;
    // Without a shake this has length 1, like real gravity: (0, 0, -1) at rest and about (0.56, 0,
    // -0.83) at full right tilt.
    Vec3 g(std::sin(tiltX_), std::sin(tiltY_) * std::cos(tiltX_), -std::cos(tiltX_) * std::cos(tiltY_));
    if (shakeLeft_ > 0.0f) {
      shakeLeft_ -= dt;
      // The phase advances nine turns a second, about three over one shake. It is not reset, so
      // the next shake carries on from where this one stopped. The y swing runs 1.3 times as fast,
      // so the motion does not retrace one line.
      shakePhase_ += dt * 2.0f * 3.14159265f * 9.0f;
      g.x += 2.2f * std::sin(shakePhase_);
      g.y += 1.4f * std::cos(shakePhase_ * 1.3f);
    }
    input.SetAcceleration(g);
  }

  bool ok_ = false;
  // Once set it stays set.
  bool quit_ = false;
  bool hidden_ = false;  // minimised, hidden or in the background
  bool scripted_ = false;
  SDL_Sensor* sensor_ = nullptr;
  // Current keyboard tilt in radians, kept between polls because each one moves it only part of
  // the way.
  float tiltX_ = 0.0f, tiltY_ = 0.0f;
  float shakeLeft_ = 0.0f, shakePhase_ = 0.0f;
};

// Registers the factory during static initialisation. SDL is not touched until the factory is
// called and constructs an SdlInput.
const bool kRegistered = [] {
  SetPlatformInputFactory([]() -> std::unique_ptr<InputSource> { return std::make_unique<SdlInput>(); });
  return true;
}();

}  // namespace
}  // namespace engine
