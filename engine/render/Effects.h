// Effect components: particles, keyframe animation, post-processing and the light.
//
//   ParticleSystem     bursts and rate emission; lifetime, speed, size and colour over life,
//                      gravity. Play() / Stop() / Emit(n); isStopped() once every particle died.
//   Animation          keyframe clips of local position / rotation / scale / colour, played
//                      by name (the colour goes to the object's SpriteRenderer colour, else
//                      its renderer's instance material "_BaseColor").
//   PostProcessVolume  the frame's look: bloom, colour grading and vignette. SetProfile()
//                      swaps the whole profile at run time; the volume keeps its own copy.
//   Light              the one directional light (its object's +z) plus the ambient colour.
//
// Particles simulate in the frame update on game time; animations too. Neither allocates
// per frame once running (particles live in a fixed pool of maxParticles).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Renderers.h"

namespace engine {

struct ParticleBurst {
  float time = 0.0f;
  int count = 10;
  void Visit(FieldVisitor& v);
};

class ParticleSystem final : public Renderer {
  ENGINE_COMPONENT(ParticleSystem)
 public:
  // Main module.
  float duration = 1.0f;
  bool looping = true;
  bool playOnAwake = true;
  float startLifetime = 1.0f;
  float startLifetimeRandom = 0.0f;  // + uniform 0..this
  float startSpeed = 5.0f;
  float startSpeedRandom = 0.0f;
  float startSize = 0.1f;
  float startSizeRandom = 0.0f;
  Color startColor{1.0f};
  float gravityModifier = 0.0f;  // x (0, -9.81, 0)
  int maxParticles = 1000;
  bool worldSpace = true;  // false: particles move with the object
  // Emission.
  float rateOverTime = 10.0f;
  std::vector<ParticleBurst> bursts;
  // Shape: a cone around the object's +z (angle 0 = straight) from a disc of radius.
  float shapeAngle = 25.0f;
  float shapeRadius = 0.0f;
  bool shapeSphere = false;  // true: random directions from a sphere of radius
  // Over life: size multiplier and colour from start to end.
  float sizeOverLifeEnd = 1.0f;
  Color colorOverLifeEnd{1.0f, 1.0f, 1.0f, 0.0f};
  bool useColorOverLife = true;

  void Play();
  void Stop(bool clear = false);
  void Clear();
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  bool isStopped() const { return !playing_ && alive_ == 0; }
  int particleCount() const { return alive_; }
  void Simulate(float dt);  // called by Update; tests may call it directly

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float lifetime;
    float size;
    Color color;
  };
  const std::vector<Particle>& particles() const { return pool_; }  // first particleCount()

  Bounds worldBounds() const override;
  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

 private:
  void EmitOne();
  float Random01();  // own generator: particles never disturb the game's random sequence
  std::vector<Particle> pool_;
  uint32_t rng_ = 0x9E3779B9u;
  int alive_ = 0;
  bool playing_ = false;
  float time_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  size_t nextBurst_ = 0;
};

struct AnimationKey {
  float time = 0.0f;
  Vec4 value{0.0f};  // position / scale xyz, rotation euler degrees xyz, colour rgba
  void Visit(FieldVisitor& v);
};

struct AnimationCurve {
  std::string property;            // "position", "rotation", "scale", "color"
  std::vector<AnimationKey> keys;  // ascending time; linear between keys
  void Visit(FieldVisitor& v);
};

struct AnimationClip {
  std::string name;
  bool loop = false;
  std::vector<AnimationCurve> curves;
  float length() const;
  void Visit(FieldVisitor& v);
};

class Animation final : public Component {
  ENGINE_COMPONENT(Animation)
 public:
  std::vector<AnimationClip> clips;
  bool playAutomatically = true;
  std::string defaultClip;  // empty = the first clip
  float speed = 1.0f;
  // Poses a second the clip is sampled at (0 = every frame): a slow pulse at 20 a second
  // looks the same and leaves the frames in between unchanged (they are not drawn).
  float sampleRate = 0.0f;

  bool Play(std::string_view clipName = {});  // false when there is no such clip
  void Stop();
  bool isPlaying() const { return playing_ >= 0; }
  bool IsPlaying(std::string_view clipName) const;
  void Sample(float t);  // applies the playing clip at time t

  void Visit(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

 private:
  int playing_ = -1;
  float time_ = 0.0f;
  float sampled_ = 0.0f;  // clip time of the pose last applied
};

struct BloomSettings {
  bool enabled = false;
  float intensity = 1.0f;
  float threshold = 0.9f;  // brightness above which pixels glow
  float scatter = 0.7f;    // 0..1 spread
  Color tint{1.0f};
  void Visit(FieldVisitor& v);
};
struct ColorGradingSettings {
  bool enabled = false;
  float postExposure = 0.0f;  // stops
  float contrast = 0.0f;      // -100..100
  float saturation = 0.0f;    // -100..100
  float hueShift = 0.0f;      // -180..180 degrees
  float temperature = 0.0f;   // -100..100, warm > 0
  Color colorFilter{1.0f};
  void Visit(FieldVisitor& v);
};
struct VignetteSettings {
  bool enabled = false;
  float intensity = 0.0f;   // 0..1
  float smoothness = 0.2f;  // 0..1
  Vec2 center{0.5f, 0.5f};
  Color color{0.0f, 0.0f, 0.0f, 1.0f};
  void Visit(FieldVisitor& v);
};
struct PostProcessProfile {
  std::string name;
  BloomSettings bloom;
  ColorGradingSettings colorGrading;
  VignetteSettings vignette;
  bool operator==(const PostProcessProfile& o) const;
  void Visit(FieldVisitor& v);
};

class PostProcessVolume final : public Component {
  ENGINE_COMPONENT(PostProcessVolume)
 public:
  bool isGlobal = true;
  float weight = 1.0f;
  float priority = 0.0f;  // the highest enabled volume wins
  PostProcessProfile profile;
  void SetProfile(const PostProcessProfile& p) { profile = p; }
  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

class Light final : public Component {
  ENGINE_COMPONENT(Light)
 public:
  Color color{1.0f, 0.96f, 0.9f, 1.0f};
  float intensity = 1.0f;
  Color ambientColor{0.35f, 0.36f, 0.42f, 1.0f};
  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
