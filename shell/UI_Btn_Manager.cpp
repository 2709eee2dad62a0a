/*
 * Keeps one overlay object alive across scene changes and redraws its buttons, check boxes,
 * settings panel and notice line on request. Awake claims the shared instance and OnDestroy frees
 * it; in between, TurnOnOff and ChangeSprite turn a name into sprite, tint, visibility or
 * interactable changes and tolerate unset references. The settings panel runs as a coroutine
 * guarded by settingRunning_, while the notice is built on first use and then reused.
 */
#include "shell/UI_Btn_Manager.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/GameContsants.h"
#include "shell/UiAccess.h"
#include "shell/ToyKit.h"

ENGINE_REGISTER_COMPONENT(UI_Btn_Manager);

engine::Ref<UI_Btn_Manager> UI_Btn_Manager::Instance;

namespace {
// A missing image or a sprite list that is too short leaves the picture as it was, so callers pass
// an index without checking how many sprites were supplied.
void Draw(engine::ui::Image* image, const std::vector<engine::SpriteAsset>& sprites, size_t index) {
  if (image && index < sprites.size()) image->SetSprite(sprites[index]);
}
// Takes alpha on a 0 to 255 scale, so 125 becomes about 0.49. The colour is set to white as well,
// which replaces any other tint on the image.
void Alpha(engine::ui::Image* image, int alpha) {
  if (image) image->SetColor(engine::Color(1.0f, 1.0f, 1.0f, static_cast<float>(alpha) / 255.0f));
}
engine::GameObject* ObjectOf(const engine::Ref<engine::ui::Image>& image) {
  engine::ui::Image* i = image.get();
  return i ? i->gameObject() : nullptr;
}
}  // namespace

void UI_Btn_Manager::Visit(engine::FieldVisitor& v) {
  v.Field("UI_Btns", UI_Btns);
  v.Field("LoadingScreen", LoadingScreen);
  v.Field("ExitPopUp", ExitPopUp);
  v.Field("ConsentPopUp", ConsentPopUp);
  v.Field("AgreementPopUp", AgreementPopUp);
  v.Field("RateUsPopUp", RateUsPopUp);
  v.Field("muteImage", muteImage);
  v.Field("settingMuteImage", settingMuteImage);
  v.Field("settingMusicImage", settingMusicImage);
  v.Field("peronalizedCheckBox", peronalizedCheckBox);
  v.Field("nonPeronalizedCheckBox", nonPeronalizedCheckBox);
  v.Field("agreementCheckBox", agreementCheckBox);
  v.Field("vibrateImage", vibrateImage);
  v.Field("backBtn", backBtn);
  v.Field("resetBtn", resetBtn);
  v.Field("continueBtn", continueBtn);
  v.Field("abstractBtn", abstractBtn);
  v.Field("settingMusicSprite", settingMusicSprite);
  v.Field("settingMuteSprite", settingMuteSprite);
  v.Field("settingCheckSprite", settingCheckSprite);
  v.Field("muteSprite", muteSprite);
  v.Field("vibrateSprite", vibrateSprite);
  v.Field("abstBtnSprite", abstBtnSprite);
  v.Field("settingMenu", settingMenu);
  v.Field("settingPanel", settingPanel);
  v.Field("settingPanelOn_Target", settingPanelOn_Target);
  v.Field("settingPanelOff_Target", settingPanelOff_Target);
  v.Field("settingIcon", settingIcon);
}

void UI_Btn_Manager::Awake() {
  // A second copy has to leave here, before it is marked to survive scene loads; ClaimInstance has
  // already asked for its object to be destroyed.
  if (!toykit::ClaimInstance(Instance, this)) return;
  world().DontDestroyOnLoad(gameObject());
  engine::Device::SetSleepTimeout(world(), engine::Device::kSleepNever);
}

void UI_Btn_Manager::ShowNotice(const std::string& text) {
  engine::GameObject* n = notice_.get();
  if (!n) {
    n = world().CreateObject("Notice", gameObject());
    auto* r = engine::ui::RectTransform::Require(n);
    r->SetAnchors(engine::Vec2(0.5f, 0.0f), engine::Vec2(0.5f, 0.0f));
    r->SetPivot(engine::Vec2(0.5f, 0.0f));
    r->SetAnchoredPosition(engine::Vec2(0.0f, 230.0f));  // above the banner
    r->SetSizeDelta(engine::Vec2(820.0f, 120.0f));
    auto* panel = n->AddComponent<engine::ui::Image>();
    panel->SetColor(engine::Color(0.18f, 0.29f, 0.27f, 0.9f));
    panel->SetCornerRadius(60.0f);
    panel->raycastTarget = false;  // a notice never takes a tap meant for what is under it
    engine::GameObject* label = world().CreateObject("Text", n);
    auto* lr = engine::ui::RectTransform::Require(label);
    // The label's anchors span the whole panel, so its size delta is relative to the panel: -40
    // leaves it 820 - 40 = 780 units wide at full height.
    lr->SetAnchors(engine::Vec2(0.0f), engine::Vec2(1.0f));
    lr->SetSizeDelta(engine::Vec2(-40.0f, 0.0f));
    auto* t = label->AddComponent<engine::ui::Text>();
    t->SetFontSize(40.0f);
    t->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    t->SetColor(engine::Color(1.0f));
    notice_ = n;
  }
  // The text component sits on a child of the notice, so the children are searched; this also
  // serves the reused notice, where the label pointer from building is not at hand.
  for (engine::GameObject* c : n->children())
    if (auto* t = c->GetComponent<engine::ui::Text>()) t->SetText(text);
  n->SetActive(true);
  // Drops the hide still pending from an earlier notice. Without this, a notice shown 2 seconds
  // after another would vanish after 0.5 seconds instead of 2.5.
  CancelInvoke("HideNotice");
  // The callback holds a Ref and tests it when it fires, because the notice may have been
  // destroyed during the wait.
  engine::Ref<engine::GameObject> shown(n);
  Invoke(
      "HideNotice",
      [shown] {
        if (engine::GameObject* g = shown.get()) g->SetActive(false);
      },
      kNoticeSeconds);
}

// A duplicate that removes itself also passes through here; ReleaseInstance compares pointers, so
// the surviving overlay stays registered.
void UI_Btn_Manager::OnDestroy() { toykit::ReleaseInstance(Instance, this); }

// Where the flag is used, isOff true means enabled, shown or ticked, the reverse of what the name
// suggests. The "music" and "mute" branches read the stored settings instead, so a caller must
// store the new value before calling.
void UI_Btn_Manager::TurnOnOff(const std::string& btnName, bool isOff) {
  if (btnName == "reset") {
    shellui::SetInteractable(resetBtn.get(), isOff);
  } else if (btnName == "abstract") {
    if (engine::GameObject* g = ObjectOf(abstractBtn)) g->SetActive(isOff);
  } else if (btnName == "vibrateSet") {
    shellui::SetInteractable(ObjectOf(vibrateImage), isOff);
    Draw(vibrateImage.get(), vibrateSprite, GameContsants::GetVibration() == 1 ? 0 : 1);
  } else if (btnName == "vibrate") {
    Draw(vibrateImage.get(), vibrateSprite, isOff ? 0 : 1);  // isOff: the new state is on
  } else if (btnName == "music") {
    // A non-zero stored value means music is off: sprite 1 at reduced alpha. Mute below follows
    // the same pattern but also updates the in-game button, which keeps full alpha.
    bool off = GameContsants::GetMusic() != 0;
    Draw(settingMusicImage.get(), settingMusicSprite, off ? 1 : 0);
    Alpha(settingMusicImage.get(), off ? 125 : 255);
  } else if (btnName == "mute") {
    bool muted = GameContsants::GetMute() != 0;
    Draw(muteImage.get(), muteSprite, muted ? 1 : 0);
    Draw(settingMuteImage.get(), settingMuteSprite, muted ? 1 : 0);
    Alpha(settingMuteImage.get(), muted ? 125 : 255);
  } else if (btnName == "personalized") {
    // The two consent boxes act as a pair: each branch ticks one with sprite 0 and clears the
    // other with sprite 1, so both must be drawn together.
    Draw(peronalizedCheckBox.get(), settingCheckSprite, 0);
    Draw(nonPeronalizedCheckBox.get(), settingCheckSprite, 1);
  } else if (btnName == "nonPersonalized") {
    Draw(nonPeronalizedCheckBox.get(), settingCheckSprite, 0);
    Draw(peronalizedCheckBox.get(), settingCheckSprite, 1);
  } else if (btnName == "agree") {
    Draw(agreementCheckBox.get(), settingCheckSprite, isOff ? 0 : 1);
    if (engine::GameObject* c = continueBtn.get()) {
      shellui::SetInteractable(c, isOff);
      // Depends on child order: the button's second child is shown or hidden with the flag, and a
      // button with fewer than two children is left alone.
      if (c->children().size() > 1) c->children()[1]->SetActive(isOff);
    }
  }
}

void UI_Btn_Manager::ChangeSprite(const std::string& btnName) {
  size_t index;
  if (btnName == "cam")
    index = 0;
  else if (btnName == "change")
    index = 1;
  else if (btnName == "palette")
    index = 2;
  else if (btnName == "gallery")
    index = 3;
  else
    return;
  Draw(abstractBtn.get(), abstBtnSprite, index);
}

void UI_Btn_Manager::StartOpenCloseSetting() {
  // Both buttons are disabled while a run is under way; a tap that still arrives (from
  // code or a script) is not accepted until the run has finished.
  if (settingRunning_) return;
  StartRoutine(OpenCloseSetting());
}

engine::Routine UI_Btn_Manager::OpenCloseSetting() {
  settingRunning_ = true;
  engine::ui::RectTransform* icon = settingIcon.get();
  engine::GameObject* iconObj = icon ? icon->gameObject() : nullptr;
  engine::GameObject* menu = settingMenu.get();
  auto panelY = [](const engine::Ref<engine::ui::RectTransform>& target) {
    engine::ui::RectTransform* t = target.get();
    return t ? t->localPosition().y : 0.0f;
  };
  if (menu && !menu->activeSelf()) {
    shellui::TweenLocalRotationZ(icon, 90.0f, 0.75f);
    shellui::SetInteractable(iconObj, false);
    co_await engine::WaitForSeconds{0.05f};
    menu->SetActive(true);
    shellui::SetInteractable(menu, false);
    // The target is known by local position but the tween moves the anchored position, so the
    // local distance is added to the present anchored y. With anchored -600, local -300 and a
    // target at local 100, the panel goes to -600 + 400 = -200.
    if (engine::ui::RectTransform* p = settingPanel.get())
      shellui::TweenAnchoredY(p, p->anchoredPosition().y + (panelY(settingPanelOn_Target) - p->localPosition().y),
                              0.75f);
    co_await engine::WaitForSeconds{0.9f};
    shellui::SetInteractable(iconObj, true);
    shellui::SetInteractable(menu, true);
  } else {
    shellui::TweenLocalRotationZ(icon, 0.0f, 0.75f);
    shellui::SetInteractable(iconObj, false);
    shellui::SetInteractable(menu, false);
    co_await engine::WaitForSeconds{0.05f};
    if (engine::ui::RectTransform* p = settingPanel.get())
      shellui::TweenAnchoredY(p, p->anchoredPosition().y + (panelY(settingPanelOff_Target) - p->localPosition().y),
                              0.75f);
    co_await engine::WaitForSeconds{0.9f};
    shellui::SetInteractable(iconObj, true);
    shellui::SetInteractable(menu, true);
    // Hidden only after the slide, so the panel stays visible while it moves. The inactive state
    // is also what makes the next run open the menu again.
    if (menu) menu->SetActive(false);
  }
  settingRunning_ = false;
}
