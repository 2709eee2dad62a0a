/*
 * Turns a touch on the water into a timed ripple and tells subscribers when it is over. Update
 * runs the steps whose game time has come, then looks for a new touch, which places the trigger
 * and queues the growth, the wave and the end. Wave and trigger run on separate clocks: the end of
 * the wave lets the water accept another touch, while the trigger's end restores the time scale
 * and raises OnDestroy. RippleEvent carries that signal and holds back changes to its list while
 * it is being raised.
 */
#include "toys/fish_pond/WaterScript.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderers.h"

ENGINE_REGISTER_COMPONENT(WaterScript);

// ------------------------------------------------------------------ RippleEvent

RippleEvent::Token RippleEvent::Add(std::function<void()> handler) {
  // While the event is raised, new handlers wait in added_, because growing entries_ could move
  // the handler that is just running.
  const Token t = next_++;
  (raising_ ? added_ : entries_).push_back(Entry{t, std::move(handler)});
  return t;
}

void RippleEvent::Remove(Token token) {
  for (std::vector<Entry>* list : {&entries_, &added_})
    for (Entry& e : *list)
      if (e.token == token) {
        // Only emptied here, since erasing would shift the indices Invoke is walking. A handler
        // removed before its turn is therefore skipped in the same raise.
        e.handler = nullptr;
        removed_ = true;
      }
  if (!raising_) std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
}

void RippleEvent::Invoke() {
  if (raising_) return;  // a handler raising the event again is not followed
  raising_ = true;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].handler) entries_[i].handler();
  raising_ = false;
  if (removed_) std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
  removed_ = false;
  // A handler both added and removed during the raise is empty by now and is dropped.
  for (Entry& e : added_)
    if (e.handler) entries_.push_back(std::move(e));
  added_.clear();
}

size_t RippleEvent::count() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.handler ? 1 : 0;
  for (const Entry& e : added_) n += e.handler ? 1 : 0;
  return n;
}

// ------------------------------------------------------------------ WaterScript

RippleEvent WaterScript::OnDestroy;

void WaterScript::Visit(engine::FieldVisitor& v) {
  v.Field("_maxX", _maxX);
  v.Field("_maxY", _maxY);
  v.Field("rippleTrigger", rippleTrigger);
  v.Field("rippleSound", rippleSound);
}

void WaterScript::Start() {
  _waveTime = 0.0f;
  _isTouched = false;
  _renderer = gameObject()->GetComponent<engine::Renderer>();
  voice_ = gameObject()->GetComponent<engine::AudioSource>();
  if (!_renderer) engine::LogError("The Object does not have a Renderer attached to it");
  if (!(_maxX > 0.0f) || !(_maxY > 0.0f) || !std::isfinite(_maxX) || !std::isfinite(_maxY)) {
    engine::LogError("WaterScript '", gameObject()->Path(), "': _maxX ", _maxX, " and _maxY ", _maxY,
                     " must be positive; 5 x 9 is used");
    _maxX = 5.0f;
    _maxY = 9.0f;
  }
  // Maps -_maxX.._maxX to 0..1 around the centre 0.5: with _maxX 5 the factor is 0.1, so x = -5
  // gives 0 and x = 5 gives 1.
  _multiplierValueX = 0.5f / _maxX;
  _multiplierValueY = 0.5f / _maxY;
  if (engine::GameObject* trigger = rippleTrigger.get()) {
    trigger->SetActive(false);
    if (!trigger->GetComponent<engine::SphereCollider>())
      engine::LogError("WaterScript '", gameObject()->Path(), "': rippleTrigger '", trigger->Path(),
                       "' has no SphereCollider; ripples startle no fish");
  } else {
    engine::LogError("WaterScript '", gameObject()->Path(),
                     "': field 'rippleTrigger' is missing; ripples startle no fish");
  }
  // Room for a few ripples at once: the steps then run without allocating.
  growDue_.reserve(8);
  destroyDue_.reserve(32);
  started_ = true;
}

void WaterScript::OnDisable() {
  // The routines end with the water; the game must not stay in slow motion.
  waveDue_ = -1.0;
  growDue_.clear();
  destroyDue_.clear();
  _isTouched = false;
  // Only a water that slowed the game resets the scale, so disabling an idle one leaves the time
  // scale alone.
  if (slowed_) {
    world().SetTimeScale(1.0f);
    slowed_ = false;
  }
}

engine::SphereCollider* WaterScript::TriggerSphere() const {
  engine::GameObject* t = rippleTrigger.get();
  return t ? t->GetComponent<engine::SphereCollider>() : nullptr;
}

engine::Vec2 WaterScript::WavePositionOf(engine::Vec3 p) const {
  return engine::Vec2(0.5f + p.x * _multiplierValueX, 0.5f + p.y * _multiplierValueY);
}

void WaterScript::Update() {
  if (!started_) return;
  RunDueSteps();
  const engine::Input& in = world().input();
  if (in.GetMouseButtonDown() && !_isTouched && !in.IsPointerOverUI()) {
    SetOffsetOfRipple();
    // Queued whether or not the ray hit the water, so a miss also leads to a reset and an
    // OnDestroy call 2.1 s later.
    DelayToDestroyTrigger();
  }
}

void WaterScript::SetOffsetOfRipple() {
  engine::RaycastHit hit;
  if (!engine::physics::RaycastFromScreen(world(), world().input().mousePosition(), hit)) return;
  if (!hit.gameObject || !hit.gameObject->CompareTag("Water")) return;
  // Set only once the water is really hit; a miss starts no wave, and the wave's end is what
  // clears this flag in normal play.
  _isTouched = true;
  if (engine::GameObject* trigger = rippleTrigger.get()) {
    trigger->transform().SetLocalPosition(hit.point);
    trigger->SetActive(true);
  }
  // Starts a series without an end of its own: it repeats until growDue_ is cleared. Slow motion
  // begins with its first step, 0.05 s after the touch.
  growDue_.push_back(world().time().time + kGrowRate);
  if (engine::AudioSource* voice = voice_.get(); voice && rippleSound) {
    voice->SetPitch(world().random().Range(0.9f, 1.1f));
    voice->PlayOneShot(rippleSound);
  }
  const engine::Vec2 uv = WavePositionOf(hit.point);
  if (engine::Renderer* r = _renderer.get()) {
    engine::MaterialPtr m = r->material();
    if (!m->HasProperty("_WavePosition") && !warnedNoWave_) {
      engine::LogError("WaterScript '", gameObject()->Path(), "': the water's material '", m->name,
                       "' has no _WavePosition; it is set, but its shader may not draw the wave");
      warnedNoWave_ = true;
    }
    m->SetVector("_WavePosition", engine::Vec4(uv.x, uv.y, 0.0f, 0.0f));
    m->SetFloat("_WaveTime", _waveTime);
    m->SetFloat("_WaveLimit", 0.75f);
    m->SetFloat("_WaveSpeed", 0.5f);
  }
  SetWaveTime();
}

void WaterScript::IncreaseTrigger() {
  world().SetTimeScale(kSlowMotion);
  slowed_ = true;
  if (engine::SphereCollider* s = TriggerSphere()) s->SetRadius(s->radius() + kGrowStep);
}

void WaterScript::DestroyRippleTrigger() { OnDestroy.Invoke(); }

void WaterScript::SetWaveTime() { waveDue_ = world().time().time + kWaveStepWait; }

void WaterScript::DelayToDestroyTrigger() { destroyDue_.push_back(world().time().time + kTriggerSeconds); }

void WaterScript::RunDueSteps() {
  const double now = world().time().time;
  // Growth: every 0.05 s per running series (one step a frame at most, like a repeated call).
  for (double& due : growDue_)
    if (now >= due) {
      // Keeps the beat after a small delay but drops missed steps after a long one: due 1.00
      // handled at 1.02 gives 1.05, while handled at 1.20 it gives 1.25 instead of a burst.
      due += kGrowRate;
      if (due <= now) due = now + kGrowRate;
      IncreaseTrigger();
    }
  // The wave: one step per wait of 0.031 s, each wait at least one frame.
  if (waveDue_ >= 0.0 && now >= waveDue_) {
    _waveTime += kWaveStep;
    engine::Renderer* r = _renderer.get();
    engine::MaterialPtr m = r ? r->material() : nullptr;
    if (m) m->SetFloat("_WaveTime", _waveTime);
    // About 40 steps of 0.05, so at least some 1.24 s. That is shorter than the trigger's 2.1 s,
    // so a second ripple can start while the first trigger is still out; this is why growth steps
    // and ends are kept in lists.
    if (_waveTime >= 2.0f) {
      _waveTime = 0.0f;
      if (m) {
        m->SetFloat("_WaveLimit", 0.0f);
        m->SetFloat("_WaveSpeed", 0.0f);
      }
      _isTouched = false;
      waveDue_ = -1.0;
    } else {
      waveDue_ = now + kWaveStepWait;
    }
  }
  // The trigger's end, 2.1 s after each accepted touch.
  while (!destroyDue_.empty() && now >= destroyDue_.front()) {
    // Ends are queued with one fixed delay, so the front is the earliest.
    destroyDue_.erase(destroyDue_.begin());
    if (engine::GameObject* trigger = rippleTrigger.get()) trigger->SetActive(false);
    world().SetTimeScale(1.0f);
    slowed_ = false;
    // Stops every running series, not just the one belonging to this touch. It must stay outside
    // the loop over growDue_ above, whose references it would invalidate.
    growDue_.clear();
    if (engine::SphereCollider* s = TriggerSphere()) s->SetRadius(kTriggerRadius);
    // Raised last, so handlers find the trigger hidden, its radius reset and the time scale back
    // at 1.
    DestroyRippleTrigger();
  }
}
