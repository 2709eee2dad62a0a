#include "toys/pen_clicker/PenManager.h"

#include "engine/assets/Registry.h"
#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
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
  FramePens();
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (PenManager* m = self.get()) m->Reset();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (PenManager* m = self.get()) m->ChangePen();
  });
}

void PenManager::Update() {
  toykit::RevealWhenPlaying(penClickCountText.get());
  if (engine::Camera* cam = engine::Camera::main(world())) {
    const engine::Vec4 px = cam->pixelRect();
    if (engine::Vec2(px.z, px.w) != framedFor_) FramePens();
  }
}

void PenManager::FramePens() {
  engine::Camera* cam = engine::Camera::main(world());
  const size_t shown = static_cast<size_t>(penIndex) < pens.size() ? static_cast<size_t>(penIndex) : 0;
  PenClick* click = ClickOf(shown);
  engine::GameObject* pen = click ? pens[shown].get() : nullptr;
  if (!cam || cam->orthographic || !pen) return;
  const engine::Vec4 px = cam->pixelRect();
  if (!(px.z > 0.0f) || !(px.w > 0.0f)) return;
  framedFor_ = engine::Vec2(px.z, px.w);
  // The band: above the banner (where one is shown), below the counter panel.
  constexpr float kMargin = 0.04f;  // of the screen's height, top and bottom; of its width at the sides
  // Without a banner yet its strip is kept free all the same (a banner is about 0.151 of
  // the screen's width high), so a banner that comes later covers no nib.
  float bottom = px.y + 0.151f * px.z, top = px.y + px.w * (1.0f - 0.2f);
  if (engine::GameObject* banner = world().Find("AdLayer/AdBanner"))
    if (auto* r = banner->GetComponent<engine::ui::RectTransform>()) bottom = std::max(bottom, r->ScreenRect().max().y);
  if (engine::ui::Text* count = penClickCountText.get())
    if (engine::GameObject* panel = count->gameObject()->parent())
      if (auto* r = panel->GetComponent<engine::ui::RectTransform>()) {
        const engine::ui::Rect pr = r->ScreenRect();
        if (pr.height > 0.0f) top = pr.y;
      }
  bottom += kMargin * px.w;
  top -= kMargin * px.w;
  const float left = px.x + kMargin * px.z, right = px.x + px.z * (1.0f - kMargin);
  if (!(top > bottom)) return;
  // The pen's outline with its nib out: the nib is moved out for the measure only.
  engine::GameObject* nib = click->nib.get();
  const engine::Vec3 nibAt = nib ? nib->transform().localPosition() : engine::Vec3(0.0f);
  if (nib && !click->penClicked) nib->transform().SetLocalPosition(nibAt - click->nibOffset);
  auto outline = [&](engine::Vec4& rect) {
    for (engine::EngineSystem* s : world().systems())
      if (s->ScreenRectOf(*pen, rect)) return rect.z > 0.0f && rect.w > 0.0f;
    return false;
  };
  engine::Transform& t = cam->transform();
  const engine::Vec3 camFrom = t.position();
  const float tanHalf = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
  for (int pass = 0; pass < 4; ++pass) {
    engine::Vec4 r;
    if (!outline(r)) break;
    const float depth = cam->WorldToScreenPoint(pen->transform().position()).z;
    if (!(depth > 0.0f)) break;
    const float need = std::max(r.z / (right - left), r.w / (top - bottom));
    const engine::Vec2 off(r.x + 0.5f * r.z - 0.5f * (left + right), r.y + 0.5f * r.w - 0.5f * (bottom + top));
    if (need <= 1.0f && std::fabs(off.x) < 1.0f && std::fabs(off.y) < 1.0f) break;
    const float worldPerPixel = 2.0f * depth * tanHalf / px.w;
    engine::Vec3 move = t.right() * (off.x * worldPerPixel) + t.up() * (off.y * worldPerPixel);
    if (need > 1.0f) move -= t.forward() * (depth * (need - 1.0f) * 1.01f);
    t.SetPosition(t.position() + move);
  }
  if (nib) nib->transform().SetLocalPosition(nibAt);
  // The desk behind follows the camera and grows with its distance, so it still fills
  // the view.
  if (engine::GameObject* desk = world().Find("Desk")) {
    engine::Transform& d = desk->transform();
    const engine::Vec3 f = t.forward();
    const float before = glm::dot(d.position() - camFrom, f), after = glm::dot(d.position() - t.position(), f);
    if (before > 0.0f && after > 0.0f) {
      const engine::Vec3 shift = (t.position() - camFrom) - f * glm::dot(t.position() - camFrom, f);
      d.SetPosition(d.position() + shift);
      d.SetLocalScale(d.localScale() * (after / before));
    }
  }
}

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
