// WaterScript: the pond's water surface. A touch on it (not on the UI, not while a wave
// is still spreading) starts a ripple: the surface's own material draws a wave from the
// touched point ("_WavePosition" in the surface's texture space, "_WaveTime" stepping by
// 0.05 every 0.031 s of game time until it reaches 2), the game runs at 0.75 speed, and
// the hidden sphere trigger `rippleTrigger` grows from the touched point by 0.03 every
// 0.05 s so the fish it reaches are startled. 2.1 s of game time after every accepted
// touch (also one that missed the water) the trigger is hidden and reset to radius 0.24,
// the time scale returns to 1 and the end-of-ripple event OnDestroy is raised.
//
// The timed steps are kept as due times of the component and run in its Update, so a
// ripple costs no allocation; leaving the scene ends them with it, and the scene change
// puts the time scale back to 1 (WaterScript::OnDisable).
//
// Scene fields: _maxX, _maxY (half the surface's extent in world x and y, centred on the
// origin), rippleTrigger (an object tagged "RippleTrigger" with a SphereCollider trigger),
// rippleSound (optional: played on the water's AudioSource when a ripple starts, its
// pitch a little different each time).
// The surface needs a collider tagged "Water" and a renderer whose material has
// "_WavePosition" (a material without it is logged once; the ripple still startles fish).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AudioSource;
class Renderer;
class SphereCollider;
}  // namespace engine

// An event without arguments: handlers added under a token, called in order. Handlers
// added or removed while it is being raised take effect after the call.
class RippleEvent {
 public:
  using Token = uint64_t;
  Token Add(std::function<void()> handler);
  void Remove(Token token);
  void Invoke();
  size_t count() const;

 private:
  struct Entry {
    Token token;
    std::function<void()> handler;
  };
  std::vector<Entry> entries_;
  std::vector<Entry> added_;
  Token next_ = 1;
  bool raising_ = false;
  bool removed_ = false;
};

class WaterScript : public engine::Component {
  ENGINE_COMPONENT(WaterScript)

 public:
  // The end-of-ripple event (fish subscribe). A static member: it hides the component's
  // OnDestroy handler by name, which WaterScript does not need.
  static RippleEvent OnDestroy;

  float _maxX = 5.0f, _maxY = 9.0f;
  engine::Ref<engine::GameObject> rippleTrigger;
  engine::ClipAsset rippleSound;

  static constexpr float kTriggerRadius = 0.24f;
  static constexpr float kGrowStep = 0.03f;
  static constexpr float kGrowRate = 0.05f;
  static constexpr float kWaveStepWait = 0.031f;
  static constexpr float kWaveStep = 0.05f;
  static constexpr float kTriggerSeconds = 2.1f;
  static constexpr float kSlowMotion = 0.75f;

  void Visit(engine::FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDisable() override;

  void SetOffsetOfRipple();
  void IncreaseTrigger();
  void DestroyRippleTrigger();
  // Starts the routines (their steps then run in Update).
  void SetWaveTime();
  void DelayToDestroyTrigger();

  bool isTouched() const { return _isTouched; }
  float waveTime() const { return _waveTime; }
  float multiplierX() const { return _multiplierValueX; }
  float multiplierY() const { return _multiplierValueY; }
  // Texture-space point of a world point on the surface.
  engine::Vec2 WavePositionOf(engine::Vec3 worldPoint) const;

 private:
  void RunDueSteps();
  engine::SphereCollider* TriggerSphere() const;

  bool _isTouched = false;
  float _multiplierValueX = 0.1f, _multiplierValueY = 0.1f;
  float _waveTime = 0.0f;
  engine::Ref<engine::Renderer> _renderer;
  engine::Ref<engine::AudioSource> voice_;
  bool started_ = false;
  bool warnedNoWave_ = false;

  double waveDue_ = -1.0;           // next wave step (game time), < 0 when idle
  std::vector<double> growDue_;     // next growth step of each running series
  std::vector<double> destroyDue_;  // pending ends of the trigger, in order
  bool slowed_ = false;             // this water set the slow motion
};
