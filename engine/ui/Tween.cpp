/*
 * Runs animations from a pool of slots in which a nonzero id marks a tween that is still live.
 * Every creating call goes through Add, which hands back a handle holding the tweener's raw
 * pointer and the id, so a handle must not be used after its tweener is gone. The chained setters
 * look the id up again on each call and do nothing once the tween has ended. Advance uses up the
 * delay, lets Begin capture the start value, then passes the eased fraction to Apply until the
 * duration has elapsed.
 */
#include "engine/ui/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

float Evaluate(Ease e, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      // Both halves give 0.5 at t = 0.5 (2 * 0.25 and 1 - 2 * 0.25), so the curve has no jump
      // where the formula changes.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * (1.0f - t) * (1.0f - t) * (1.0f - t);
    case Ease::InOutSine:
      return 0.5f - 0.5f * std::cos(kPi * t);
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1.0f;
      float u = t - 1.0f;
      // Goes past 1 before settling: at t = 0.5, u is -0.5 and the result is about 1.088. Callers
      // must accept values beyond the target.
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
    case Ease::OutElastic: {
      // The formula alone would give about 1.0005 at t = 1, so the end points are returned
      // directly.
      if (t <= 0.0f || t >= 1.0f) return t;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
    }
    case Ease::OutBounce: {
      const float n = 7.5625f, d = 2.75f;
      // Four parabolas with the same steepness. Each later one is shifted to its own middle and
      // lifted, so neighbours meet at 1: at t = 1 / d the first gives n / (d * d) = 1, and the
      // second starts there too before dipping to 0.75.
      if (t < 1.0f / d) return n * t * t;
      if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
      }
      if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
      }
      t -= 2.625f / d;
      return n * t * t + 0.984375f;
    }
  }
  return t;
}

// ---------------------------------------------------------------- handle

TweenHandle& TweenHandle::SetDelay(float s) {
  // Negative and non-finite delays become 0. Advance reads the delay only until the tween starts,
  // so setting it later has no effect.
  if (auto* t = owner_ ? owner_->Find(id_) : nullptr) t->delay = std::isfinite(s) ? std::max(0.0f, s) : 0.0f;
  return *this;
}
TweenHandle& TweenHandle::SetEase(Ease e) {
  if (auto* t = owner_ ? owner_->Find(id_) : nullptr) t->ease = e;
  return *this;
}
TweenHandle& TweenHandle::SetUnscaled(bool u) {
  if (auto* t = owner_ ? owner_->Find(id_) : nullptr) t->unscaled = u;
  return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto* t = owner_ ? owner_->Find(id_) : nullptr) t->onComplete = std::move(fn);
  return *this;
}
void TweenHandle::Cancel() {
  if (owner_) owner_->Cancel(id_);
}
bool TweenHandle::active() const { return owner_ && owner_->IsActive(id_); }

// ---------------------------------------------------------------- tweener

TweenHandle Tweener::Add(Kind kind, GameObject* obj, RectTransform* rect, Vec3 to, float duration) {
  // A zero duration is valid: the tween lands on its target in the first step after its delay.
  if (!std::isfinite(duration) || duration < 0.0f) {
    LogWarning("ui: tween duration ", duration, " is not valid; using 0");
    duration = 0.0f;
  }
  State* slot = nullptr;
  // Finished slots are reused before the pool grows. Ids keep counting up instead, so an old
  // handle doesn't find the new tween in its former slot.
  for (State& s : tweens_)
    if (s.id == 0) {
      slot = &s;
      break;
    }
  if (!slot) slot = &tweens_.emplace_back();
  *slot = State{};
  slot->id = nextId_++;
  slot->kind = kind;
  slot->object = obj;
  slot->rect = rect;
  slot->to = to;
  slot->duration = duration;
  return TweenHandle(this, slot->id);
}

TweenHandle Tweener::MoveAnchored(RectTransform* r, Vec2 to, float d) {
  // The game object is stored beside the rectangle so that CancelAll can match this tween by
  // object. A null rectangle is accepted here and the tween is dropped when Begin finds no target.
  return Add(Kind::AnchoredXY, r ? r->gameObject() : nullptr, r, Vec3(to, 0.0f), d);
}
TweenHandle Tweener::MoveAnchoredX(RectTransform* r, float to, float d) {
  return Add(Kind::AnchoredX, r ? r->gameObject() : nullptr, r, Vec3(to, 0.0f, 0.0f), d);
}
TweenHandle Tweener::MoveAnchoredY(RectTransform* r, float to, float d) {
  return Add(Kind::AnchoredY, r ? r->gameObject() : nullptr, r, Vec3(0.0f, to, 0.0f), d);
}
TweenHandle Tweener::ScaleTo(GameObject* o, Vec3 to, float d) { return Add(Kind::Scale, o, nullptr, to, d); }
TweenHandle Tweener::ScaleTo(RectTransform* r, Vec3 to, float d) {
  return ScaleTo(r ? r->gameObject() : nullptr, to, d);
}
TweenHandle Tweener::RotateLocal(GameObject* o, Vec3 to, float d) { return Add(Kind::Rotation, o, nullptr, to, d); }
TweenHandle Tweener::RotateLocal(RectTransform* r, Vec3 to, float d) {
  return RotateLocal(r ? r->gameObject() : nullptr, to, d);
}
TweenHandle Tweener::Value(float from, float to, float d, std::function<void(float)> apply) {
  // No object is attached, so CancelAll for a given object leaves this tween running; stop it
  // through its handle.
  TweenHandle h = Add(Kind::Value, nullptr, nullptr, Vec3(to, 0.0f, 0.0f), d);
  State* s = Find(h.id());
  s->from = Vec3(from, 0.0f, 0.0f);
  s->apply = std::move(apply);
  return h;
}

Tweener::State* Tweener::Find(uint64_t id) {
  if (id == 0) return nullptr;
  for (State& s : tweens_)
    if (s.id == id) return &s;
  return nullptr;
}
const Tweener::State* Tweener::Find(uint64_t id) const { return const_cast<Tweener*>(this)->Find(id); }

void Tweener::Cancel(uint64_t id) {
  if (State* s = Find(id)) {
    // Clearing the id frees the slot for Add. The functions are cleared as well, so whatever they
    // captured isn't held until the slot is reused.
    s->id = 0;
    s->onComplete = nullptr;
    s->apply = nullptr;
  }
}

void Tweener::CancelAll(const GameObject* obj) {
  for (State& s : tweens_)
    if (s.id != 0 && s.object.get() == obj) Cancel(s.id);
}

bool Tweener::IsActive(uint64_t id) const { return Find(id) != nullptr; }

size_t Tweener::activeCount() const {
  size_t n = 0;
  for (const State& s : tweens_) n += s.id != 0;
  return n;
}

// Called once, after the delay, so a tween queued behind another starts from wherever the first
// one left the object.
bool Tweener::Begin(State& s) {
  switch (s.kind) {
    case Kind::AnchoredXY:
    case Kind::AnchoredX:
    case Kind::AnchoredY: {
      RectTransform* r = s.rect.get();
      if (!r) return false;
      s.from = Vec3(r->anchoredPosition(), 0.0f);
      if (s.kind == Kind::AnchoredX) s.to.y = s.from.y;
      if (s.kind == Kind::AnchoredY) s.to.x = s.from.x;
      return true;
    }
    case Kind::Scale:
      if (!s.object) return false;
      s.from = s.object->transform().localScale();
      return true;
    case Kind::Rotation: {
      if (!s.object) return false;
      s.from = s.object->transform().localEulerAngles();
      // Angles read back in 0..360: a turn to a negative angle goes the short way.
      for (int i = 0; i < 3; ++i) {
        // From 350 to 10 the start becomes -10, giving a turn of +20 instead of -340. One shift at
        // most is made per axis: from 0 to 360 the start becomes 360 and nothing turns, while from
        // 0 to 720 one full turn remains.
        if (s.from[i] - s.to[i] > 180.0f)
          s.from[i] -= 360.0f;
        else if (s.to[i] - s.from[i] > 180.0f)
          s.from[i] += 360.0f;
      }
      return true;
    }
    case Kind::Value:
      return true;
  }
  return false;
}

bool Tweener::Apply(State& s, float e) {
  // The last step lands exactly on the target (from + (to - from) * 1 may round).
  Vec3 v = e == 1.0f ? s.to : s.from + (s.to - s.from) * e;
  switch (s.kind) {
    case Kind::AnchoredXY:
    case Kind::AnchoredX:
    case Kind::AnchoredY: {
      RectTransform* r = s.rect.get();
      if (!r) return false;
      Vec2 cur = r->anchoredPosition();
      // A single-axis tween writes back the other axis as it is now, not as it was at the start,
      // so an X and a Y tween can run on one rectangle together.
      Vec2 next(s.kind == Kind::AnchoredY ? cur.x : v.x, s.kind == Kind::AnchoredX ? cur.y : v.y);
      r->SetAnchoredPosition(next);
      return true;
    }
    case Kind::Scale:
      if (!s.object) return false;
      s.object->transform().SetLocalScale(v);
      return true;
    case Kind::Rotation:
      if (!s.object) return false;
      s.object->transform().SetLocalEulerAngles(v);
      return true;
    case Kind::Value:
      if (s.apply) s.apply(v.x);
      return true;
  }
  return false;
}

void Tweener::Advance(float scaledDt, float unscaledDt) {
  // Index loop: callbacks may add tweens (which may grow the vector).
  for (size_t i = 0; i < tweens_.size(); ++i) {
    if (tweens_[i].id == 0) continue;
    State& s = tweens_[i];
    float dt = s.unscaled ? unscaledDt : scaledDt;
    if (!s.started) {
      if (s.delay > 0.0f) {
        // The overshoot carries into the animation: with 0.01 s of delay left and a 0.016 s frame,
        // delay becomes -0.006 and the tween starts 0.006 s in. Timing therefore doesn't depend on
        // where frames fall.
        s.delay -= dt;
        if (s.delay > 0.0f) continue;
        dt = -s.delay;  // the part of this frame after the delay
        s.delay = 0.0f;
      }
      if (!Begin(s)) {
        Cancel(s.id);
        continue;
      }
      s.started = true;
    }
    s.elapsed += dt;
    bool done = s.elapsed >= s.duration;
    // When done, the fraction is exactly 1, which makes Apply use the target itself and also
    // avoids dividing by a zero duration.
    bool alive = Apply(s, done ? 1.0f : Evaluate(s.ease, s.elapsed / s.duration));
    if (!alive) {
      Cancel(tweens_[i].id);
      continue;
    }
    if (done) {
      // The callback is moved out and the slot freed before the call. A tween added inside the
      // callback may take this very slot, and resetting it would otherwise destroy the function
      // while it runs. The finished tween also already reads as inactive there.
      std::function<void()> cb = std::move(tweens_[i].onComplete);
      tweens_[i].id = 0;
      tweens_[i].apply = nullptr;
      if (cb) cb();  // may add tweens
    }
  }
}

}  // namespace engine::ui
