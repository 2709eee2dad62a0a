/*
 * Turns taps on the shell's action button and the random-colour button into palette state and ball
 * colour. OnPaletteClicked flips the panel according to its current active flag; on the way in it
 * goes through OpenPicker, whose change callback leads to SetColor. SetColor passes the colour to
 * the thrower, the splat handler and the button's image, and RandomColorToggle later reads it back
 * from the splat handler. colorInit links these paths: OpenPicker sets it and RandomColorToggle
 * tests it.
 */
#include "toys/paint_ball/PalleteClicked.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/Tween.h"
#include "engine/ui/UiSystem.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/ShellServices.h"
#include "shell/UI_Btn_Manager.h"
#include "toys/paint_ball/SplatHandler.h"
#include "toys/paint_ball/ThrowBall.h"

namespace PaintBall {

ENGINE_REGISTER_COMPONENT(PalleteClicked);

void PalleteClicked::Visit(engine::FieldVisitor& v) {
  v.Field("colorPalette", colorPalette);
  v.Field("throwBallRef", throwBallRef);
  v.Field("ball", ball);
  v.Field("randomColorSprite", randomColorSprite);
  v.Field("colorToggle", colorToggle);
}

void PalleteClicked::Dump(engine::DumpSink& sink) const {
  sink.Set("paletteOpen", paletteOpen());
  sink.Set("colorInit", colorInit);
}

void PalleteClicked::Awake() {
  // The callback outlives this call, so it holds a Ref and looks the component up at click time;
  // an empty Ref makes the click do nothing.
  ButtonClickScript::SetOnAbstractButtonClick([self = engine::Ref<PalleteClicked>(this)] {
    if (PalleteClicked* p = self.get()) p->OnPaletteClicked();
  });
  const std::string path = gameObject()->Path();
  // Missing fields are only logged here, so every later use has to test them again.
  if (!colorPalette) engine::LogError("PalleteClicked '", path, "': field 'colorPalette' is missing; no palette opens");
  if (!throwBallRef) engine::LogError("PalleteClicked '", path, "': field 'throwBallRef' is missing");
  if (colorToggle.size() < 2)
    engine::LogWarning("PalleteClicked '", path, "': field 'colorToggle' needs the on and off sprites");
}

void PalleteClicked::Start() {
  engine::ui::Image* image = randomColorSprite.get();
  // The Button is looked up on the image's own object, so a missing image and an image without a
  // Button end in the same warning.
  engine::ui::Button* button = image ? image->gameObject()->GetComponent<engine::ui::Button>() : nullptr;
  if (!button) {
    engine::LogWarning("PalleteClicked '", gameObject()->Path(),
                       "': the random-colour image has no Button; random colouring stays on");
    return;
  }
  button->onClick.AddListener([self = engine::Ref<PalleteClicked>(this)] {
    if (PalleteClicked* p = self.get()) {
      if (GameManager* gm = GameManager::instance.get()) gm->PlayClickSound();
      p->RandomColorToggle();
    }
  });
}

bool PalleteClicked::paletteOpen() const {
  const engine::GameObject* panel = colorPalette.get();
  return panel && panel->activeSelf();
}

void PalleteClicked::SetResetInteractable(bool on) {
  if (UI_Btn_Manager* overlay = UI_Btn_Manager::Instance.get()) overlay->TurnOnOff("reset", on);
}

void PalleteClicked::OpenPicker(const engine::Color& initial) {
  // Leaving here keeps colorInit false, so a later opening still counts as the first.
  engine::ui::ColorPicker* picker = engine::ui::ColorPicker::Find(world());
  if (!picker) {
    engine::LogWarning("PalleteClicked: no colour-picker window in the scene; colours cannot be chosen");
    return;
  }
  auto self = engine::Ref<PalleteClicked>(this);
  auto onChange = [self](engine::Color c) {
    if (PalleteClicked* p = self.get()) p->SetColor(c);
  };
  auto onFinal = [self](engine::Color c) {
    if (PalleteClicked* p = self.get()) p->ColorFinished(c);
  };
  // The first opening sets the picker up with a second request.
  const int requests = colorInit ? 1 : 2;
  // With colorInit false this runs for i = 0 and 1; afterwards the flag is true, so a repeat call
  // from OnPaletteClicked sends a single request.
  for (int i = 0; i < requests; ++i) picker->Open(initial, kPickerTitle, onChange, onFinal, false);
  colorInit = true;
}

void PalleteClicked::OnPaletteClicked() {
  engine::GameObject* panel = colorPalette.get();
  ThrowBall* thrower = throwBallRef.get();
  if (!panel) return;
  // The panel's own active flag is the open state, so there is no second flag to keep in step.
  // Closing undoes what opening did: reset button, ball touch and isUIOpen.
  if (panel->activeSelf()) {
    panel->SetActive(false);
    SetResetInteractable(true);
    if (thrower) {
      thrower->EnableBallTouch();
      thrower->isUIOpen = false;
    }
    return;
  }
  if (thrower) thrower->DisableBallTouch();
  // Without a thrower the picker starts from white.
  OpenPicker(thrower ? thrower->BallColor() : engine::Color(1.0f));
  panel->SetActive(true);
  // The card springs up from a little smaller; its buttons take taps at once.
  if (engine::ui::UiSystem* ui = engine::ui::UiSystem::Of(world())) {
    // The start scale is set on each opening, so the spring always runs from 0.92 to 1 over 0.2 s.
    // Without a UiSystem the scale is left alone.
    panel->transform().SetLocalScale(engine::Vec3(0.92f));
    ui->tweens().ScaleTo(panel, engine::Vec3(1.0f), 0.2f).SetEase(engine::ui::Ease::OutBack);
  }
  // A picker that answered the repeated request by finishing its pick is opened again:
  // with the panel on screen it must be usable.
  if (engine::ui::ColorPicker* picker = engine::ui::ColorPicker::Find(world()); picker && !picker->picking())
    OpenPicker(thrower ? thrower->BallColor() : engine::Color(1.0f));
  if (thrower) thrower->isUIOpen = true;
  SetResetInteractable(false);
}

void PalleteClicked::SetColor(engine::Color currentColor) {
  if (ThrowBall* thrower = throwBallRef.get()) thrower->SetBallColor(currentColor);
  // Thrower, splat handler and image are each optional; one that is missing does not stop the
  // others from being updated.
  SplatHandler* splats = SplatHandler::instance.get();
  if (splats) splats->selectedColor = currentColor;
  if (engine::ui::Image* image = randomColorSprite.get())
    image->SetColor(splats ? splats->selectedColor : currentColor);
}

// The final pick changes nothing here; colours are applied through SetColor.
void PalleteClicked::ColorFinished(engine::Color /*finishedColor*/) {}

void PalleteClicked::RandomColorToggle() {
  // Counted before the thrower test, so a tap counts even when there is nothing to switch.
  if (AnalyticsRouterBase* router = AnalyticsRouterBase::instance.get()) ++router->randomColorCount;
  ThrowBall* thrower = throwBallRef.get();
  SplatHandler* splats = SplatHandler::instance.get();
  engine::ui::Image* image = randomColorSprite.get();
  if (!thrower) return;
  if (thrower->randomColor) {
    thrower->randomColor = false;
    if (image && colorToggle.size() > 1) image->SetSprite(colorToggle[1]);
    // Before any picker was opened, the ball's own colour becomes the selected one, and the tint
    // below then shows it.
    if (!colorInit && splats) splats->selectedColor = thrower->BallColor();
    if (image) image->SetColor(splats ? splats->selectedColor : thrower->BallColor());
  } else {
    thrower->randomColor = true;
    if (image && !colorToggle.empty()) image->SetSprite(colorToggle[0]);
    // A white tint removes the chosen colour from the image while random colouring is on.
    if (image) image->SetColor(engine::Color(1.0f));
  }
}

}  // namespace PaintBall
