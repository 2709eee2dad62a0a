// Tweens: anchored positions, scales and local rotations (and plain values) animated
// over a duration, run by the UI system after the late updates of each frame.
//
//   Tweener& tw = UiSystem::Of(world)->tweens();
//   tw.MoveAnchoredY(panel, 120.0f, 0.75f).SetDelay(0.05f).OnComplete([] { ... });
//   tw.RotateLocal(icon->gameObject(), Vec3(0, 0, 90), 0.75f);   // default easing: OutQuad
//   TweenHandle h = tw.ScaleTo(title, Vec3(0.5f), 1.0f).SetEase(Ease::OutBack);
//   h.Cancel();
//
// A tween reads its start value when its delay has passed, ends exactly on its target,
// then calls its completion callback once. Game time by default (stops with time scale
// 0); SetUnscaled(true) runs it on real time. A tween whose object is destroyed is
// dropped without its callback; Cancel drops it without the callback too.
// Lifecycle: delayed -> running -> done (callback) | cancelled.
#pragma once
#include <cstdint>
#include <functional>
#include <deque>

#include "engine/core/Object.h"

namespace engine::ui {

class RectTransform;
class Tweener;

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InOutSine,
  OutBack,
  OutElastic,
  OutBounce
};
float Evaluate(Ease ease, float t);  // t in 0..1

class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tweener* owner, uint64_t id) : owner_(owner), id_(id) {}
  TweenHandle& SetDelay(float seconds);
  TweenHandle& SetEase(Ease ease);
  TweenHandle& SetUnscaled(bool unscaled);
  TweenHandle& OnComplete(std::function<void()> fn);
  void Cancel();
  bool active() const;
  uint64_t id() const { return id_; }

 private:
  Tweener* owner_ = nullptr;
  uint64_t id_ = 0;
};

class Tweener {
 public:
  TweenHandle MoveAnchored(RectTransform* rect, Vec2 to, float duration);
  TweenHandle MoveAnchoredX(RectTransform* rect, float to, float duration);
  TweenHandle MoveAnchoredY(RectTransform* rect, float to, float duration);
  TweenHandle ScaleTo(GameObject* obj, Vec3 to, float duration);
  TweenHandle ScaleTo(RectTransform* rect, Vec3 to, float duration);
  // Local Euler angles (degrees) from the current ones to `to`, angle by angle.
  TweenHandle RotateLocal(GameObject* obj, Vec3 eulerTo, float duration);
  TweenHandle RotateLocal(RectTransform* rect, Vec3 eulerTo, float duration);
  // Any value: `apply` gets from..to each frame.
  TweenHandle Value(float from, float to, float duration, std::function<void(float)> apply);

  void Cancel(uint64_t id);
  void CancelAll(const GameObject* obj);
  bool IsActive(uint64_t id) const;
  size_t activeCount() const;

  // Advances every tween (the UI system calls it once a frame).
  void Advance(float scaledDt, float unscaledDt);

 private:
  friend class TweenHandle;
  enum class Kind : uint8_t { AnchoredXY, AnchoredX, AnchoredY, Scale, Rotation, Value };
  struct State {
    uint64_t id = 0;  // 0 = finished slot
    Kind kind = Kind::Value;
    Ref<GameObject> object;
    Ref<RectTransform> rect;
    Vec3 from{0.0f}, to{0.0f};
    float duration = 0.0f, delay = 0.0f, elapsed = 0.0f;
    bool started = false, unscaled = false;
    Ease ease = Ease::OutQuad;
    std::function<void()> onComplete;
    std::function<void(float)> apply;
  };
  TweenHandle Add(Kind kind, GameObject* obj, RectTransform* rect, Vec3 to, float duration);
  State* Find(uint64_t id);
  const State* Find(uint64_t id) const;
  bool Begin(State& s);               // reads the start value; false when the target is gone
  bool Apply(State& s, float eased);  // false when the target is gone

  std::deque<State> tweens_;  // deque: elements stay put while callbacks add tweens
  uint64_t nextId_ = 1;
};

}  // namespace engine::ui
