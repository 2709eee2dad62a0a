#include "toys/pen_clicker/PenManager.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/ToyKit.h"
#include "toys/pen_clicker/PenClick.h"

ENGINE_REGISTER_COMPONENT(PenManager);

engine::Ref<PenManager> PenManager::instance;

void PenManager::Visit(engine::FieldVisitor& v) {
  v.Field("penClickCountText", penClickCountText);
  v.Field("pens", pens);
}

void PenManager::Awake() { toykit::ClaimInstance(instance, this); }

void PenManager::OnDestroy() { toykit::ReleaseInstance(instance, this); }

void PenManager::Start() {
  if (instance.get() != this) return;
  _audSrc = gameObject()->GetComponent<engine::AudioSource>();
  toykit::RequireNotEmpty(*this, pens, "pens", "there is no pen to show");
  toykit::RequireRef(*this, penClickCountText, "penClickCountText", "no counter is shown");
  for (size_t i = 0; i < pens.size(); ++i)
    if (!ClickOf(i)) toykit::Report(*this, toykit::Severity::Error, "field 'pens' entry ", i, " has no PenClick");
  engine::Ref<PenManager> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (PenManager* m = self.get()) m->Reset();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (PenManager* m = self.get()) m->ChangePen();
  });
}

void PenManager::Update() { toykit::RevealWhenPlaying(penClickCountText.get()); }

PenClick* PenManager::ClickOf(size_t index) const {
  engine::GameObject* pen = index < pens.size() ? pens[index].get() : nullptr;
  return pen ? pen->GetComponentInChildren<PenClick>(true) : nullptr;
}

void PenManager::ChangePen() {
  if (pens.empty()) return;
  const size_t shown = static_cast<size_t>(penIndex) < pens.size() ? static_cast<size_t>(penIndex) : 0;
  // Hidden first, so the reset of a clicked pen is not heard.
  if (engine::GameObject* pen = pens[shown].get()) pen->SetActive(false);
  if (PenClick* click = ClickOf(shown)) click->Reset();
  penIndex = shown + 1 < pens.size() ? static_cast<int>(shown + 1) : 0;
  if (engine::GameObject* pen = pens[static_cast<size_t>(penIndex)].get()) pen->SetActive(true);
}

void PenManager::Reset() {
  const size_t shown = static_cast<size_t>(penIndex);
  penIndex = 0;
  // A clicked pen that this reset swaps out is released as it hides; hiding would cut a
  // sound on its own button, so the manager plays that release.
  if (shown != 0 && shown < pens.size()) {
    PenClick* click = ClickOf(shown);
    engine::AudioSource* voice = _audSrc.get();
    if (click && click->penClicked && voice && click->penClickSounds.size() > 1)
      voice->PlayOneShot(click->penClickSounds[1]);
    if (engine::GameObject* pen = pens[shown].get()) pen->SetActive(false);
  }
  for (size_t i = 0; i < pens.size(); ++i)
    if (PenClick* click = ClickOf(i)) click->Reset();
  if (shown != 0 && !pens.empty())
    if (engine::GameObject* first = pens[0].get()) first->SetActive(true);
  penClickCounter = 0;
  ShowCounter();
}

void PenManager::CountClick() {
  ++penClickCounter;
  ShowCounter();
}

void PenManager::ShowCounter() { toykit::ShowCount(penClickCountText.get(), penClickCounter); }
