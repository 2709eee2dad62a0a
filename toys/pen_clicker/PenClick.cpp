#include "toys/pen_clicker/PenClick.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "toys/pen_clicker/PenManager.h"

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
  if (!_audSrc) engine::LogWarning("PenClick '", gameObject()->Path(), "': no AudioSource; it clicks silently");
  if (penClickSounds.size() < 2)
    engine::LogWarning("PenClick '", gameObject()->Path(), "': field 'penClickSounds' needs a push and a release clip");
  if (!nib) engine::LogWarning("PenClick '", gameObject()->Path(), "': field 'nib' is missing; only the button moves");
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
