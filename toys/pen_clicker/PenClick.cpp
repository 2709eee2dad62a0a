/*
 * Turns each pointer press into a toggle of penClicked, and moves button and nib relative to where
 * they stand. Each push must be undone by one opposite move, so flag and positions have to change
 * together. Reset instead writes the stored resting positions, which clears any drift. Start looks
 * up the audio source; without a source, clip or nib, that part of the click is skipped and the
 * press still counts.
 */
#include "toys/pen_clicker/PenClick.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "toys/pen_clicker/PenManager.h"
#include "shell/ToyKit.h"

ENGINE_REGISTER_COMPONENT(PenClick);

void PenClick::Visit(engine::FieldVisitor& v) {
  v.Field("nib", nib);
  v.Field("originalPosBtn", originalPosBtn);
  v.Field("originalPosNib", originalPosNib);
  v.Field("btnOffset", btnOffset);
  v.Field("nibOffset", nibOffset);
  v.Field("penClicked", penClicked);
  v.Field("penClickSounds", penClickSounds);
}

void PenClick::Start() {
  _audSrc = gameObject()->GetComponent<engine::AudioSource>();
  using toykit::Severity;
  if (!_audSrc) toykit::Report(*this, Severity::Warning, "no AudioSource; it clicks silently");
  toykit::CheckField(*this, penClickSounds.size() >= 2, "penClickSounds", "needs a push and a release clip", {},
                     Severity::Warning);
  toykit::RequireRef(*this, nib, "nib", "only the button moves", Severity::Warning);
}

void PenClick::OnPointerDown() {
  penClicked = !penClicked;
  Move(penClicked ? -1.0f : 1.0f);
  PlaySound(penClicked ? 0 : 1);
  if (PenManager* m = PenManager::instance.get()) m->CountClick();
}

void PenClick::Reset() {
  if (penClicked) {
    PlaySound(1);
    penClicked = false;
  }
  transform().SetLocalPosition(originalPosBtn);
  if (engine::GameObject* n = nib.get()) n->transform().SetLocalPosition(originalPosNib);
}

// With btnOffset (0, 0.2, 0) and the button at 0, a push puts it at y -0.2 and the release back at
// 0.
void PenClick::Move(float direction) {
  engine::Transform& button = transform();
  button.SetLocalPosition(button.localPosition() + direction * btnOffset);
  if (engine::GameObject* n = nib.get())
    n->transform().SetLocalPosition(n->transform().localPosition() + direction * nibOffset);
}

void PenClick::PlaySound(size_t index) {
  engine::AudioSource* src = _audSrc.get();
  if (src && index < penClickSounds.size()) src->PlayOneShot(penClickSounds[index]);
}
