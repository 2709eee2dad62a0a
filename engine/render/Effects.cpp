// Particles, keyframe animation, post-processing volumes and the light.
#include "engine/render/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// Advances particles and keyframe clips by the world's frame time, serialises their settings and
// those of post-processing and lights, and lists enabled volumes and lights in the world's
// registry. A particle system keeps its living particles packed at the front of a fixed pool:
// Simulate ages and compacts them, then emits from bursts and a steady rate. An animation plays
// one clip at a time, identified by its index, and writes the evaluated curves straight to the
// object's transform or colour.
ENGINE_REGISTER_COMPONENT(ParticleSystem);
ENGINE_REGISTER_COMPONENT(Animation);
ENGINE_REGISTER_COMPONENT(PostProcessVolume);
ENGINE_REGISTER_COMPONENT(Light);

// --- ParticleSystem ---
void ParticleBurst::Visit(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("count", count);
}

void ParticleSystem::Visit(FieldVisitor& v) {
  Renderer::Visit(v);
  v.Field("duration", duration);
  v.Field("looping", looping);
  v.Field("playOnAwake", playOnAwake);
  v.Field("startLifetime", startLifetime);
  v.Field("startLifetimeRandom", startLifetimeRandom);
  v.Field("startSpeed", startSpeed);
  v.Field("startSpeedRandom", startSpeedRandom);
  v.Field("startSize", startSize);
  v.Field("startSizeRandom", startSizeRandom);
  v.Field("startColor", startColor);
  v.Field("gravityModifier", gravityModifier);
  v.Field("maxParticles", maxParticles);
  v.Field("worldSpace", worldSpace);
  v.Field("rateOverTime", rateOverTime);
  v.Field("bursts", bursts);
  v.Field("shapeAngle", shapeAngle);
  v.Field("shapeRadius", shapeRadius);
  v.Field("shapeSphere", shapeSphere);
  v.Field("sizeOverLifeEnd", sizeOverLifeEnd);
  v.Field("colorOverLifeEnd", colorOverLifeEnd);
  v.Field("useColorOverLife", useColorOverLife);
}

void ParticleSystem::Awake() {
  if (!shared_ && !instance_) {
    // Built once, on first need, and shared by every system without a material of its own, so
    // editing it would change them all.
    static MaterialPtr def = [] {
      auto m = Material::Create(ShaderKind::Particle);
      m->name = "Particles-Default";
      return m;
    }();
    shared_ = def;
  }
  maxParticles = std::clamp(maxParticles, 1, 100000);
  pool_.resize(size_t(maxParticles));
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  // Picks up a maxParticles changed since Awake.
  if (pool_.size() != size_t(std::clamp(maxParticles, 1, 100000)))
    pool_.resize(size_t(std::clamp(maxParticles, 1, 100000)));
  // Calling Play on a running system keeps its clock and pending bursts; only a stopped one starts
  // over.
  if (!playing_) {
    time_ = 0.0f;
    emitAccumulator_ = 0.0f;
    nextBurst_ = 0;
  }
  playing_ = true;
}

// Without clear, emission ends but the living particles keep moving in Simulate until their
// lifetime runs out.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) Clear();
}

// The pool keeps its memory; entries at or beyond alive_ are treated as free.
void ParticleSystem::Clear() { alive_ = 0; }

// Works whether or not the system is playing, and sizes the pool itself if called before Awake.
void ParticleSystem::Emit(int count) {
  if (pool_.empty()) pool_.resize(size_t(std::clamp(maxParticles, 1, 100000)));
  for (int i = 0; i < count; ++i) EmitOne();
}

// Xorshift generator; its state must not be zero, or it would return zero forever. Dropping 8 bits
// leaves 24, which a float holds exactly, so the result stays below 1.
float ParticleSystem::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::EmitOne() {
  // A full pool drops the new particle rather than replacing an old one.
  if (size_t(alive_) >= pool_.size()) return;
  struct {
    ParticleSystem* ps;
    float Range(float a, float b) { return a + (b - a) * ps->Random01(); }
  } rnd{this};
  Particle& p = pool_[size_t(alive_++)];
  Vec3 dir;
  Vec3 offset(0.0f);
  if (shapeSphere) {
    do {
      dir = Vec3(rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f));
    } while (glm::dot(dir, dir) > 1.0f || glm::dot(dir, dir) < 1e-4f);
    dir = glm::normalize(dir);
    offset = dir * shapeRadius * rnd.Range(0.0f, 1.0f);
  } else {
    // The square root spreads points evenly over the disc: a draw of 0.25 gives radius 0.5, and
    // half the radius holds a quarter of the area.
    float a = rnd.Range(0.0f, 2.0f * kPi), r = std::sqrt(rnd.Range(0.0f, 1.0f));
    // The clamp stays short of 90 degrees, where the tangent has no finite value.
    float spread = std::tan(std::clamp(shapeAngle, 0.0f, 89.0f) * kDeg2Rad);
    dir = glm::normalize(Vec3(std::cos(a) * r * spread, std::sin(a) * r * spread, 1.0f));
    // Uses the same angle and radius as the direction, so particles at the rim lean outwards most
    // and the cone does not cross itself.
    offset = Vec3(std::cos(a) * r * shapeRadius, std::sin(a) * r * shapeRadius, 0.0f);
  }
  const Transform& t = transform();
  // World-space particles stay behind when the object moves; local ones are kept relative to it
  // and follow.
  if (worldSpace) {
    p.position = t.TransformPoint(offset);
    p.velocity = t.TransformDirection(dir);
  } else {
    p.position = offset;
    p.velocity = dir;
  }
  p.velocity *= startSpeed + rnd.Range(0.0f, std::max(startSpeedRandom, 0.0f));
  // The floor keeps the division by lifetime in Simulate defined.
  p.lifetime = std::max(startLifetime + rnd.Range(0.0f, std::max(startLifetimeRandom, 0.0f)), 1e-3f);
  p.age = 0.0f;
  p.size = startSize + rnd.Range(0.0f, std::max(startSizeRandom, 0.0f));
  p.color = startColor;
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0.0f) return;
  // Age and move the living first, so particles born in this step start at age 0.
  Vec3 g(0.0f, -9.81f * gravityModifier, 0.0f);
  for (int i = 0; i < alive_;) {
    Particle& p = pool_[size_t(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last living particle fills the gap and i stays put, so that one is still processed in
      // this step. Particle order is therefore not stable.
      p = pool_[size_t(--alive_)];
      continue;
    }
    // Gravity is added in the space the particle lives in, so for local particles it follows the
    // object's own y axis.
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    float k = p.age / p.lifetime;
    // Reads startColor on each step, so changing it recolours living particles too. The end colour
    // is a multiplier on it, not a replacement.
    p.color = useColorOverLife ? glm::mix(startColor, startColor * colorOverLifeEnd, k) : startColor;
    ++i;
  }
  if (!playing_) return;
  float prev = time_;
  time_ += dt;
  // Bursts must be sorted by ascending time, as the first one still in the future ends the scan.
  // nextBurst_ keeps a burst from firing twice in one cycle.
  for (; nextBurst_ < bursts.size(); ++nextBurst_) {
    if (bursts[nextBurst_].time > time_) break;
    if (bursts[nextBurst_].time >= prev) Emit(bursts[nextBurst_].count);
  }
  // The fraction carries over between frames: a rate of 10 over 0.16 s adds 1.6, which emits one
  // particle and keeps 0.6.
  emitAccumulator_ += std::max(rateOverTime, 0.0f) * dt;
  while (emitAccumulator_ >= 1.0f) {
    EmitOne();
    emitAccumulator_ -= 1.0f;
  }
  if (time_ >= duration) {
    if (looping) {
      // Keeps the overshoot, so a 5 s cycle reaching 5.02 resumes at 0.02 and does not drift.
      time_ = std::fmod(time_, std::max(duration, 1e-3f));
      nextBurst_ = 0;
    } else {
      playing_ = false;
    }
  }
}

void ParticleSystem::Update() { Simulate(world().time().deltaTime); }

Bounds ParticleSystem::worldBounds() const {
  // Starts as a point at the object, which is also the result with no living particles, and grows
  // over each living particle's centre.
  Bounds b{transform().position(), Vec3(0.0f)};
  for (int i = 0; i < alive_; ++i) {
    const Particle& p = pool_[size_t(i)];
    b.Encapsulate(worldSpace ? p.position : transform().TransformPoint(p.position));
  }
  return b;
}

// --- Animation ---
void AnimationKey::Visit(FieldVisitor& v) {
  v.Field("time", time);
  v.Field("value", value);
}
void AnimationCurve::Visit(FieldVisitor& v) {
  v.Field("property", property);
  v.Field("keys", keys);
}
void AnimationClip::Visit(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("loop", loop);
  v.Field("curves", curves);
}
// Takes the last key of each curve, so keys must be in ascending time order; Evaluate relies on
// the same order.
float AnimationClip::length() const {
  float l = 0.0f;
  for (const auto& c : curves)
    if (!c.keys.empty()) l = std::max(l, c.keys.back().time);
  return l;
}

void Animation::Visit(FieldVisitor& v) {
  v.Field("clips", clips);
  v.Field("playAutomatically", playAutomatically);
  v.Field("defaultClip", defaultClip);
  v.Field("speed", speed);
  v.Field("sampleRate", sampleRate);
}

// An empty name falls back to defaultClip, and if that is empty too, the first clip matches. An
// unknown name returns false and leaves the current clip running.
bool Animation::Play(std::string_view name) {
  if (name.empty()) name = defaultClip;
  for (size_t i = 0; i < clips.size(); ++i)
    if (name.empty() || clips[i].name == name) {
      playing_ = int(i);
      time_ = 0.0f;
      sampled_ = 0.0f;
      // Applies the first pose now, and matches the sampled_ value of 0 that lets Update skip an
      // unchanged step.
      Sample(0.0f);
      return true;
    }
  return false;
}

// The object keeps the last pose written; nothing is restored.
void Animation::Stop() { playing_ = -1; }

bool Animation::IsPlaying(std::string_view name) const {
  return playing_ >= 0 && size_t(playing_) < clips.size() && clips[size_t(playing_)].name == name;
}

// Holds the first and last values outside the key range. Between keys at 1 and 3, t = 1.5 blends a
// quarter of the way. Two keys at the same time make a jump.
static Vec4 Evaluate(const std::vector<AnimationKey>& keys, float t) {
  if (keys.empty()) return Vec4(0.0f);
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      float k = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
      return glm::mix(keys[i - 1].value, keys[i].value, k);
    }
  return keys.back().value;
}

// Position, rotation and scale ignore the fourth component, and an unknown property name is
// skipped silently.
void Animation::Sample(float t) {
  if (playing_ < 0 || size_t(playing_) >= clips.size()) return;
  Transform& tr = transform();
  for (const AnimationCurve& c : clips[size_t(playing_)].curves) {
    Vec4 v = Evaluate(c.keys, t);
    if (c.property == "position")
      tr.SetLocalPosition(Vec3(v));
    else if (c.property == "rotation")
      tr.SetLocalEulerAngles(Vec3(v));
    else if (c.property == "scale")
      tr.SetLocalScale(Vec3(v));
    else if (c.property == "color") {
      // The sprite is looked up first, so its own colour is animated instead of a material's.
      if (auto* sr = gameObject()->GetComponent<SpriteRenderer>())
        sr->color = v;
      else if (auto* r = gameObject()->GetComponent<Renderer>())
        r->material()->SetColor(v);
    }
  }
}

void Animation::Start() {
  // A clip started by other code before Start is not replaced by the default one.
  if (playAutomatically && playing_ < 0) Play();
}

void Animation::Update() {
  if (playing_ < 0 || size_t(playing_) >= clips.size()) return;
  const AnimationClip& clip = clips[size_t(playing_)];
  time_ += world().time().deltaTime * speed;
  float len = clip.length();
  if (time_ >= len) {
    if (clip.loop && len > 0.0f) {
      time_ = std::fmod(time_, len);
    } else {
      // Lands exactly on the final keys, which a long frame would otherwise step past. Looping
      // clips of zero length also end here.
      Sample(len);
      playing_ = -1;
      return;
    }
  }
  float t = time_;
  if (sampleRate > 0.0f) {
    // Steps time down to the sample grid: at rate 10, a time of 0.37 shows the pose of 0.3, and
    // frames that fall in the same step write nothing.
    t = std::floor(time_ * sampleRate) / sampleRate;
    if (t == sampled_) return;
  }
  sampled_ = t;
  Sample(t);
}

// --- Post-processing ---
void BloomSettings::Visit(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("intensity", intensity);
  v.Field("threshold", threshold);
  v.Field("scatter", scatter);
  v.Field("tint", tint);
}
void ColorGradingSettings::Visit(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("postExposure", postExposure);
  v.Field("contrast", contrast);
  v.Field("saturation", saturation);
  v.Field("hueShift", hueShift);
  v.Field("temperature", temperature);
  v.Field("colorFilter", colorFilter);
}
void VignetteSettings::Visit(FieldVisitor& v) {
  v.Field("enabled", enabled);
  v.Field("intensity", intensity);
  v.Field("smoothness", smoothness);
  v.Field("center", center);
  v.Field("color", color);
}
void PostProcessProfile::Visit(FieldVisitor& v) {
  v.Field("name", name);
  v.Field("bloom", bloom);
  v.Field("colorGrading", colorGrading);
  v.Field("vignette", vignette);
}
// Compares the fields listed here exactly, floats included. A new setting must be added to its
// tie, or profiles differing only in it count as equal.
bool PostProcessProfile::operator==(const PostProcessProfile& o) const {
  auto b = [](const BloomSettings& s) { return std::tie(s.enabled, s.intensity, s.threshold, s.scatter, s.tint); };
  auto c = [](const ColorGradingSettings& s) {
    return std::tie(s.enabled, s.postExposure, s.contrast, s.saturation, s.hueShift, s.temperature, s.colorFilter);
  };
  auto g = [](const VignetteSettings& s) { return std::tie(s.enabled, s.intensity, s.smoothness, s.center, s.color); };
  return name == o.name && b(bloom) == b(o.bloom) && c(colorGrading) == c(o.colorGrading) &&
         g(vignette) == g(o.vignette);
}

void PostProcessVolume::Visit(FieldVisitor& v) {
  v.Field("isGlobal", isGlobal);
  v.Field("weight", weight);
  v.Field("priority", priority);
  v.Field("profile", profile);
}
// The registry is given this object itself, so OnDisable must take it out again before the volume
// goes away.
void PostProcessVolume::OnEnable() { RegistryAdd(RenderRegistry::Of(&world()).volumes, this); }
void PostProcessVolume::OnDisable() { RegistryRemove(RenderRegistry::Of(&world()).volumes, this); }

void Light::Visit(FieldVisitor& v) {
  v.Field("color", color);
  v.Field("intensity", intensity);
  v.Field("ambientColor", ambientColor);
}
void Light::OnEnable() { RegistryAdd(RenderRegistry::Of(&world()).lights, this); }
void Light::OnDisable() { RegistryRemove(RenderRegistry::Of(&world()).lights, this); }

}  // namespace engine
