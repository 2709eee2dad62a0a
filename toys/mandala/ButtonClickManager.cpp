/*
 * Turns tool clicks into changes on MandalaCreator and the scene. Awake hooks the shell's reset
 * and palette buttons, Start hooks the section and background buttons, and the handlers look up
 * the creator's static instance at each call and test it for null. Picker and background switch
 * both write the creator's lineProperties.color, which new strokes copy when they are built.
 * UIOpen works the other way: the creator reads it before it draws. The section count on show is
 * polled in Update, not pushed by the click.
 */
#include "toys/mandala/ButtonClickManager.h"

#include <cmath>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/mandala/MandalaCreator.h"

ENGINE_REGISTER_COMPONENT(ButtonClickManager);

engine::Ref<ButtonClickManager> ButtonClickManager::instance;

namespace {
constexpr const char* kPaletteTitle = "Choose the cube's color!";

int Byte(float v) { return static_cast<int>(std::lround(engine::Clamp01(v) * 255.0f)); }

void Tint(engine::GameObject* obj, const engine::Color& c) {
  if (!obj) return;
  if (auto* lr = obj->GetComponent<engine::LineRenderer>())
    if (engine::MaterialPtr m = lr->material()) m->SetColor(c);
}
}  // namespace

void ButtonClickManager::Visit(engine::FieldVisitor& v) {
  v.Field("isBlack", isBlack);
  v.Field("colorPalette", colorPalette);
  v.Field("sectionBtn", sectionBtn);
  v.Field("backgroundBtn", backgroundBtn);
  v.Field("sectionText", sectionText);
}

void ButtonClickManager::Awake() {
  if (!instance) instance = this;
  // The callbacks hold a Ref and not a bare this, and test it on each call, so one that outlives
  // the component does nothing.
  engine::Ref<ButtonClickManager> self(this);
  ButtonClickScript::SetOnResetButtonClick([self] {
    if (ButtonClickManager* m = self.get()) m->Reset();
  });
  ButtonClickScript::SetOnAbstractButtonClick([self] {
    if (ButtonClickManager* m = self.get()) m->OnPaletteClicked();
  });
}

void ButtonClickManager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void ButtonClickManager::Start() {
  engine::Ref<ButtonClickManager> self(this);
  // Each tool is bound on its own: a missing object or button is logged and leaves the other tool
  // working.
  auto bind = [&](engine::GameObject* obj, const char* field, void (ButtonClickManager::*fn)()) {
    engine::ui::Button* b = obj ? obj->GetComponentInChildren<engine::ui::Button>(true) : nullptr;
    if (!b) {
      engine::LogError("ButtonClickManager '", gameObject()->Path(), "': field '", field,
                       "' has no button; that tool cannot be used");
      return;
    }
    b->onClick.AddListener([self, fn] {
      if (ButtonClickManager* m = self.get()) (m->*fn)();
    });
  };
  bind(sectionBtn.get(), "sectionBtn", &ButtonClickManager::SectionIncrease);
  bind(backgroundBtn.get(), "backgroundBtn", &ButtonClickManager::ChangeBackground);
  if (!colorPalette)
    engine::LogError("ButtonClickManager '", gameObject()->Path(),
                     "': field 'colorPalette' is missing; the palette cannot open");
  ShowSectionCount();
}

void ButtonClickManager::Update() {
  engine::GameObject* btn = sectionBtn.get();
  GameManager* gm = GameManager::instance.get();
  if (btn && !btn->activeSelf() && gm && gm->startPlaying) btn->SetActive(true);
  ShowSectionCount();
}

void ButtonClickManager::ShowSectionCount() {
  MandalaCreator* mc = MandalaCreator::instance.get();
  engine::ui::Text* text = sectionText.get();
  // shownCount_ starts at -1, so the first real count is written, and later frames touch the text
  // only when the count changes. With no creator yet nothing is remembered, and the next Update
  // tries again.
  if (!mc || !text || mc->MarkCount == shownCount_) return;
  shownCount_ = mc->MarkCount;
  text->SetText(std::to_string(shownCount_));
}

// The creator stops the sound only on a release outside the UI, so the reset, section and palette
// handlers, whose clicks land on UI, stop it themselves.
void ButtonClickManager::StopDrawingSound() {
  if (MandalaCreator* mc = MandalaCreator::instance.get())
    if (engine::AudioSource* s = mc->audSrc.get()) s->Stop();
}

void ButtonClickManager::Reset() {
  StopDrawingSound();
  if (MandalaCreator* mc = MandalaCreator::instance.get()) mc->ResetButton();
}

void ButtonClickManager::SectionIncrease() {
  StopDrawingSound();
  if (MandalaCreator* mc = MandalaCreator::instance.get()) mc->SectionIncreaser();
}

// Two calls give back the same 8-bit R, G and B but not the alpha: (255, 0, 0, 125) becomes (0,
// 255, 255, 255), then (255, 0, 0, 255).
engine::Color ButtonClickManager::Complement(const engine::Color& c) {
  return engine::ColorRGBA8(255 - Byte(c.r), 255 - Byte(c.g), 255 - Byte(c.b), 255);
}

void ButtonClickManager::ChangeBackground() {
  MandalaCreator* mc = MandalaCreator::instance.get();
  isBlack = !isBlack;
  const engine::Color bg = isBlack ? engine::ColorRGBA8(0, 0, 0, 255) : engine::ColorRGBA8(255, 255, 255, 255);
  const engine::Color marks = isBlack ? engine::ColorRGBA8(255, 255, 255, 125) : engine::ColorRGBA8(0, 0, 0, 125);
  engine::Camera* cam = mc && mc->MainCamera ? mc->MainCamera.get() : engine::Camera::main(world());
  if (cam) cam->backgroundColor = bg;
  if (!mc) return;
  engine::GameObject* lines = world().Find("Lines");
  // The creator's own collector wins over the name search, which could return a different object
  // called Lines.
  if (engine::GameObject* own = mc->collector()) lines = own;
  if (lines && !lines->children().empty()) {
    engine::GameObject* markParent = lines->children()[0];
    const auto& marksList = markParent->children();
    // std::max keeps a negative MarkCount from turning into a huge size_t.
    for (size_t i = 0; i < marksList.size() && i < static_cast<size_t>(std::max(mc->MarkCount, 0)); ++i)
      Tint(marksList[i], marks);
  }
  mc->lineProperties.color = Complement(mc->lineProperties.color);
  if (lines)
    for (size_t i = 1; i < lines->children().size(); ++i) {
      // Child 0 holds the section marks, which got their fixed colour above. From 1 on, each line
      // is complemented from its own colour, so strokes in different colours stay distinct.
      engine::GameObject* child = lines->children()[i];
      auto* lr = child->GetComponent<engine::LineRenderer>();
      if (!lr) continue;
      if (engine::MaterialPtr m = lr->material()) m->SetColor(Complement(m->color()));
    }
}

void ButtonClickManager::OnPaletteClicked() {
  StopDrawingSound();
  engine::GameObject* palette = colorPalette.get();
  if (!palette) return;
  MandalaCreator* mc = MandalaCreator::instance.get();
  if (!palette->activeSelf()) {
    engine::ui::ColorPicker* picker = palette->GetComponentInChildren<engine::ui::ColorPicker>(true);
    if (!picker) picker = engine::ui::ColorPicker::Find(world());
    engine::Ref<ButtonClickManager> self(this);
    auto onChange = [self](engine::Color c) {
      if (ButtonClickManager* m = self.get()) m->SetColor(c);
    };
    auto onDone = [self](engine::Color c) {
      if (ButtonClickManager* m = self.get()) m->ColorFinished(c);
    };
    if (picker) {
      if (!colorInit) {
        picker->Open(mc ? mc->lineProperties.color : engine::Color(1.0f), kPaletteTitle, onChange, onDone, false);
        colorInit = true;
      }
      picker->Open(mc ? mc->myColor : engine::Color(1.0f), kPaletteTitle, onChange, onDone, false);
    }
    UIOpen = true;
    palette->SetActive(true);
  } else {
    UIOpen = false;
    palette->SetActive(false);
    if (mc) ++mc->orderInLayer;
  }
}

void ButtonClickManager::SetColor(engine::Color color) {
  MandalaCreator* mc = MandalaCreator::instance.get();
  if (!mc) return;
  color = glm::clamp(color, engine::Color(0.0f), engine::Color(1.0f));  // a picker never leaves 0..1; callers might
  // myColor is what the picker opens with and what section lines are drawn in;
  // lineProperties.color is what new strokes use.
  mc->myColor = color;
  mc->lineProperties.color = color;
}

void ButtonClickManager::ColorFinished(engine::Color color) { (void)color; }
