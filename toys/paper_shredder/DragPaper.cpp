/*
 * Carries a sheet of paper through being dragged, shredded and put back. Pointer calls hold and
 * steer it, the "Finish" trigger starts the shredding fall, and a collision with "Respawn"
 * restores the sheet. Update acts on three shared flags: shredd runs the shredding effects, while
 * mouseUp and setPaper together glide a released sheet home.
 */
#include "toys/paper_shredder/DragPaper.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "toys/paper_shredder/ShreddedPieceHandler.h"

namespace Shredder {

ENGINE_REGISTER_COMPONENT(DragPaper);

void DragPaper::Visit(engine::FieldVisitor& v) {
  v.Field("cam", cam);
  v.Field("paperHolder", paperHolder);
  v.Field("mouseUp", mouseUp);
  v.Field("setPaper", setPaper);
  v.Field("shredd", shredd);
  v.Field("audPlayed", audPlayed);
  v.Field("paperParticles", paperParticles);
  v.Field("audSrc", audSrc);
}

// Records the rest pose that the glide and the respawn go back to, so the sheet must still be in
// place here. Position is kept in local space, rotation in world space.
void DragPaper::Start() {
  engine::Transform& t = transform();
  originalRot = t.rotation();
  originalRotEu = t.eulerAngles();
  originalPos = t.localPosition();
  if (!cam) cam = engine::Camera::main(world());
  if (!cam)
    engine::LogError("DragPaper '", gameObject()->Path(), "': field 'cam' is missing; the sheet cannot be dragged");
  if (engine::Camera* c = cam.get(); c && paperHolder)
    disFromcam = glm::length(paperHolder->transform().position() - c->transform().position());
  else if (!paperHolder)
    engine::LogError("DragPaper '", gameObject()->Path(), "': field 'paperHolder' is missing; dragging uses depth 0");
  r = gameObject()->GetComponent<engine::Rigidbody>();
  if (!r) engine::LogError("DragPaper '", gameObject()->Path(), "': no Rigidbody; the sheet cannot fall");
  if (audSrc.size() < 2)
    engine::LogWarning("DragPaper '", gameObject()->Path(), "': field 'audSrc' needs a pick-up and a shredding source");
}

void DragPaper::OnDestroy() {
  // Leaving the scene mid-shred must not leave the whole app in slow motion.
  if (shredd) world().SetTimeScale(1.0f);
}

void DragPaper::OnPointerDown() {
  mouseUp = false;
  setPaper = true;
  transform().SetEulerAngles(kHeldEuler);
  transform().SetLocalPosition(kHeldPosition);
  PlaySound(0);
}

void DragPaper::OnPointerDrag() {
  // The trigger sets mouseUp too, so a finger still dragging has no more effect once the shredder
  // has the sheet.
  if (mouseUp) return;
  engine::Rigidbody* body = r.get();
  engine::Camera* c = cam.get();
  if (!body || !c) return;
  body->SetIsKinematic(false);
  transform().SetEulerAngles(kHeldEuler);
  const engine::Vec2 p = world().input().mousePosition();
  const engine::Vec3 target = c->ScreenToWorldPoint(engine::Vec3(p.x, p.y, disFromcam));
  const engine::Vec3 v = body->velocity();
  // Steers by speed: ten times the height still to go, so a gap of 0.2 gives 2 units per second
  // and the sheet slows as it nears the pointer. Sideways and depth speeds are left as they are.
  body->SetVelocity(engine::Vec3(v.x, (target.y - transform().position().y) * 10.0f, v.z));
}

void DragPaper::OnPointerUp() {
  // The trigger clears setPaper, so lifting the finger during shredding neither stops it nor moves
  // the sheet.
  if (!setPaper) return;
  shredd = false;
  mouseUp = true;
  engine::Vec3 p = transform().localPosition();
  p.y = kReleasedHeight;
  transform().SetLocalPosition(p);
}

void DragPaper::Update() {
  if (!shredd && setPaper) {
    ShowParticles(false);
    audPlayed = false;
    StopSound(1);
  }
  if (mouseUp && setPaper) {
    shredd = false;
    if (engine::Rigidbody* body = r.get()) body->SetIsKinematic(true);
    const float dt = world().time().deltaTime;
    engine::Transform& t = transform();
    // Covers a share of the remaining way each frame: at 1/60 s that is about 6 percent. The cap
    // at 1 keeps a long frame, above roughly 0.29 s, from overshooting. Such a blend only creeps
    // towards its goal, so the angle test below ends it.
    t.SetLocalPosition(glm::mix(t.localPosition(), originalPos, std::min(dt * 3.5f, 1.0f)));
    t.SetRotation(glm::slerp(t.rotation(), originalRot, std::min(dt * 2.5f, 1.0f)));
    if (t.eulerAngles().x >= kGlideEndEulerX) setPaper = false;
  }
  if (shredd) {
    if (ShreddedPieceHandler* heap = ShreddedPieceHandler::instance.get()) heap->EnablePiece();
    // Shreds are released on each frame of shredding, but audPlayed lets the particles and the
    // sound start once.
    if (!audPlayed) {
      ShowParticles(true);
      PlaySound(1);
      audPlayed = true;
    }
  }
}

void DragPaper::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag("Finish")) return;
  shredd = true;
  mouseUp = true;
  // Without this the glide in Update would pull the sheet back, as mouseUp is set as well. Gravity
  // now carries it down, in slow motion, until it meets the "Respawn" object.
  setPaper = false;
  if (engine::Rigidbody* body = r.get()) body->SetUseGravity(true);
  world().SetTimeScale(kShredTimeScale);
}

void DragPaper::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Respawn")) return;
  engine::Rigidbody* body = r.get();
  // The fall's speed is cleared while the body is still dynamic, before it is made kinematic and
  // gravity is switched off.
  if (body) body->SetVelocity(engine::Vec3(0.0f));
  world().SetTimeScale(1.0f);
  transform().SetLocalPosition(originalPos);
  transform().SetEulerAngles(originalRotEu);
  if (body) {
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
  }
  mouseUp = true;
  setPaper = true;
  shredd = false;
  audPlayed = false;
  ShowParticles(false);
  StopSound(1);
}

void DragPaper::ShowParticles(bool on) {
  engine::GameObject* fx = paperParticles.get();
  // Update asks for this on many frames in a row, so SetActive is called just when the state
  // changes.
  if (fx && fx->activeSelf() != on) fx->SetActive(on);
}

void DragPaper::PlaySound(size_t index) {
  // A list with fewer than two sources leaves the missing sound silent instead of reading past its
  // end.
  if (index >= audSrc.size()) return;
  if (engine::AudioSource* s = audSrc[index].get()) s->Play();
}

void DragPaper::StopSound(size_t index) {
  if (index >= audSrc.size()) return;
  engine::AudioSource* s = audSrc[index].get();
  if (s && s->isPlaying()) s->Stop();
}

}  // namespace Shredder
