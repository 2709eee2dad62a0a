/*
 * Moves one die and reports whether it still rolls. ShakeDice pushes and spins the body,
 * FixedUpdate then refreshes isRolling from its velocity, and the check zone reads that flag
 * before it trusts a face. Collisions play knocks, and a die that falls too deep goes back to the
 * place it had in Awake.
 */
#include "toys/dice/DiceVelocityCheck.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "toys/dice/DiceCheckZoneScript.h"
#include "toys/dice/DiceController.h"

ENGINE_REGISTER_COMPONENT(DiceVelocityCheck);

using engine::Vec3;

void DiceVelocityCheck::Visit(engine::FieldVisitor& v) { v.Field("audioClips", audioClips); }

void DiceVelocityCheck::Dump(engine::DumpSink& sink) const { sink.Set("isRolling", isRolling); }

void DiceVelocityCheck::Awake() {
  rb = gameObject()->GetComponent<engine::Rigidbody>();
  audSrc = gameObject()->GetComponent<engine::AudioSource>();
  if (!rb) engine::LogWarning("DiceVelocityCheck '", gameObject()->Path(), "': no Rigidbody; the die cannot roll");
  if (audioClips.empty())
    engine::LogWarning("DiceVelocityCheck '", gameObject()->Path(), "': field 'audioClips' is empty; no knocks");
  home_ = transform().position();
  homeRotation_ = transform().rotation();
}

void DiceVelocityCheck::FixedUpdate() {
  engine::Rigidbody* body = rb.get();
  if (!body) return;
  const Vec3 v = body->velocity();
  // The test is for exact zero, so a die creeping at 0.001 still counts as rolling; the result
  // waits until physics brings it to a full stop.
  isRolling = !(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
  if (transform().position().y < kLostDepth) {
    engine::LogWarning("DiceVelocityCheck: '", gameObject()->name(), "' left the tray; put back");
    transform().SetPositionAndRotation(home_, homeRotation_);
    // Both velocities are cleared, or the die would go on falling and spinning from its home
    // position.
    body->SetVelocity(Vec3(0.0f));
    body->SetAngularVelocity(Vec3(0.0f));
  }
}

void DiceVelocityCheck::ShakeDice(const Vec3& shakeInput) {
  // Old values are dropped before the throw, so a face read earlier cannot be added to one from
  // the new throw. Each die repeats this, which does no harm as both are thrown in the same call.
  if (DiceCheckZoneScript* zone = DiceCheckZoneScript::instance.get()) {
    zone->dice1Num = 0;
    zone->dice2Num = 0;
  }
  // Opens the way for results: the zone and the display ignore everything until the first throw
  // clears this flag.
  if (DiceController* c = DiceController::instance.get())
    if (c->firstGame) c->firstGame = false;
  engine::Rigidbody* body = rb.get();
  if (!body) return;
  body->AddForce(shakeInput * kImpulseScale, engine::ForceMode::Impulse);
  body->AddTorque(shakeInput * kTorqueScale, engine::ForceMode::Force);
}

void DiceVelocityCheck::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject) return;
  engine::AudioSource* src = audSrc.get();
  if (collision.gameObject->CompareTag("Respawn")) {
    const float speed = glm::length(collision.relativeVelocity);
    if (!src || audioClips.empty() || speed < kMinKnockSpeed) return;
    ++knocks_;
    // The root lifts soft knocks: a quarter of kFullKnockSpeed plays at half volume. Below 4% of
    // it the floor of 0.2 applies, and above it the volume stays at 1.
    src->PlayOneShot(audioClips[0], std::clamp(std::sqrt(speed / kFullKnockSpeed), 0.2f, 1.0f));
  } else if (collision.gameObject->CompareTag("Finish")) {
    if (src) src->Stop();
  }
}
