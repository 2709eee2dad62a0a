// Popcorn::pop: one kernel (children: 0 the popped corn, 1 the kernel). Its timer runs
// from the moment it is dropped.
//
//   poppable:   3 s < t < 5 s: the corn shows instead of the kernel; the first such
//               frame plays "pop" and gives `seed`'s body one jolt (a in 50..99, b in
//               lowerLimit..upperLimit, c in -250..349, force mode);
//               t > 10 s and it has touched the pan: the corn greys (147, 147, 147);
//               t > 12 s: put back in the pool.
//   unpoppable: t > 6.5 s: the kernel darkens (116, 116, 116); t > 8.5 s: put back.
//   any:        below local y -3.7, touching the catch volume ("Respawn") or out of the
//               camera's sight: put back.
//
// Put back = deactivated: the timer, position, rotation, flags and colours return to
// their start, the corn hides at the kernel's centre. The tints are shared materials
// (one per colour), so every kernel of a look still draws in one instanced batch.
//
// Scene fields (template): isPoppable, seed, lowerLimit, upperLimit.
#pragma once
#include "engine/core/Object.h"
#include "engine/render/Material.h"

namespace engine {
class Renderer;
}

namespace Popcorn {

class pop final : public engine::Component {
  ENGINE_COMPONENT(pop)

 public:
  static constexpr float kPopFrom = 3.0f, kPopUntil = 5.0f;
  static constexpr float kGreyAfter = 10.0f, kGoneAfter = 12.0f;
  static constexpr float kDarkAfter = 6.5f, kDudGoneAfter = 8.5f;
  static constexpr float kLowestY = -3.7f;

  float timer = 0.0f;
  bool poped = false;
  bool inPan = false;
  bool isPoppable = true;
  engine::Ref<engine::GameObject> seed;
  float lowerLimit = 300.0f, upperLimit = 600.0f;
  engine::Vec3 initPos{0.0f};
  engine::Quat initAngle{1.0f, 0.0f, 0.0f, 0.0f};

  void Visit(engine::FieldVisitor& v) override;
  void Dump(engine::DumpSink& sink) const override;
  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  engine::GameObject* corn() const;
  engine::GameObject* kernel() const;
  // The colour the renderer of child 0 or 1 shows now (white = its own material).
  engine::Color TintOf(int child) const;
  engine::Vec3 lastJolt() const { return lastJolt_; }

 private:
  void Tint(int child, const engine::Color& c);
  bool SeenByCamera() const;

  engine::Renderer* renderers_[2] = {nullptr, nullptr};
  engine::MaterialPtr own_[2];  // each child's material as the template gave it
  engine::Color tint_[2] = {engine::Color(1.0f), engine::Color(1.0f)};
  bool seen_ = false;  // has been in the camera's sight since it was dropped
  engine::Vec3 lastJolt_{0.0f};
};

}  // namespace Popcorn
