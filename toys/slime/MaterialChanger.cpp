/*
 * Steps the slime through its looks and swaps the spring and press settings that belong to them.
 * Start repairs the scene fields and hooks the two shell buttons. Both handlers end in
 * SnapAndLock, which acts at once and leaves the delayed part to the ChangeInputs routine. The
 * deformer and its input are reached through their static instance references, and one that is
 * absent is skipped. Until a button is pressed, the softness values set in the scene stay in
 * force.
 */
#include "toys/slime/MaterialChanger.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderers.h"
#include "shell/ButtonClickScript.h"
#include "toys/slime/MeshDeformer.h"
#include "toys/slime/MeshDeformerInput.h"

namespace Slime {

ENGINE_REGISTER_COMPONENT(MaterialChanger);

void MaterialChanger::Visit(engine::FieldVisitor& v) {
  v.Field("Slime", Slime);
  v.Field("slimeMat", slimeMat);
  v.Field("matSelected", matSelected);
}

void MaterialChanger::Start() {
  if (!Slime) engine::LogWarning("Slime::MaterialChanger '", gameObject()->Path(), "': field 'Slime' is missing");
  if (slimeMat.empty())
    engine::LogWarning("Slime::MaterialChanger '", gameObject()->Path(), "': field 'slimeMat' is empty; one look only");
  if (slimeMat.size() > kLooks.size()) {
    engine::LogWarning("Slime::MaterialChanger '", gameObject()->Path(), "': field 'slimeMat' has ", slimeMat.size(),
                       " looks; only the first ", kLooks.size(), " have a softness and are used");
    // The list is cut before matSelected is checked, so an index of 5 in a list of six falls back
    // to 0.
    slimeMat.resize(kLooks.size());
  }
  const int looks = static_cast<int>(slimeMat.empty() ? 1 : slimeMat.size());
  if (matSelected < 0 || matSelected >= looks) matSelected = 0;
  // The callbacks hold a reference instead of a bare this, so a click after the component is gone
  // does nothing.
  engine::Ref<MaterialChanger> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (MaterialChanger* m = self.get()) m->ResetSlime();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (MaterialChanger* m = self.get()) m->ChangeSlime();
  });
}

void MaterialChanger::SetColliderEnabled(bool on) {
  engine::GameObject* blob = Slime.get();
  if (!blob) return;
  if (auto* collider = blob->GetComponent<engine::Collider>()) collider->SetEnabled(on);
}

void MaterialChanger::SnapAndLock() {
  if (MeshDeformer* d = MeshDeformer::instance.get()) d->springForce = kSnapSpringForce;
  SetColliderEnabled(false);
  StartRoutine(ChangeInputs());
}

void MaterialChanger::ChangeSlime() {
  const int looks = static_cast<int>(slimeMat.empty() ? 1 : slimeMat.size());
  // Wraps at the end: with four looks 3 goes to 0, and with a single look it stays 0.
  matSelected = matSelected + 1 >= looks ? 0 : matSelected + 1;
  if (engine::GameObject* blob = Slime.get()) {
    auto* renderer = blob->GetComponent<engine::MeshRenderer>();
    const engine::MaterialAsset* look = slimeMat.empty() ? nullptr : &slimeMat[static_cast<size_t>(matSelected)];
    // An empty entry keeps the material shown before, but the index has moved on and its softness
    // row still applies.
    if (renderer && look && *look) renderer->SetSharedMaterial(engine::MaterialById(look->id));
  }
  SnapAndLock();
}

void MaterialChanger::ResetSlime() { SnapAndLock(); }

engine::Routine MaterialChanger::ChangeInputs() {
  co_await engine::WaitForSeconds{kLockSeconds};
  // Read after the wait, so a press made meanwhile counts. An index without a row uses row 0.
  const size_t look = static_cast<size_t>(matSelected) < kLooks.size() ? static_cast<size_t>(matSelected) : 0;
  const Softness& row = kLooks[look];
  if (row.extraWait > 0.0f) co_await engine::WaitForSeconds{row.extraWait};
  SetColliderEnabled(true);
  if (MeshDeformer* d = MeshDeformer::instance.get()) {
    d->springForce = row.springForce;
    d->damping = row.damping;
  }
  if (MeshDeformerInput* in = MeshDeformerInput::instance.get()) {
    in->force = row.force;
    in->forceOffset = row.forceOffset;
  }
}

}  // namespace Slime
