// UI_Btn_Manager: the shell overlay. Created with the first scene, it survives every
// scene change and holds the in-game button group, the loading screen, the settings
// panel and the popups (exit, ad-personalisation explanation, agreement, rate-us).
// It draws shell state through two operations:
//
//   TurnOnOff(name, flag): "reset" / "vibrateSet" (tappable exactly when flag),
//     "abstract" (shown exactly when flag), "vibrate" (nothing drawn), "music" and
//     "mute" (drawn from the stored settings, flag ignored), "personalized" /
//     "nonPersonalized" (which consent box is ticked), "agree" (agreement box and
//     continue button); any other name does nothing.
//   ChangeSprite(icon): "cam", "change", "palette", "gallery" set the context-action
//     icon; anything else keeps it.
//
// Toys use the overlay only through the shell hooks (ButtonClickScript).
#pragma once
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Image;
class RectTransform;
}  // namespace engine::ui

class UI_Btn_Manager : public engine::Component {
  ENGINE_COMPONENT(UI_Btn_Manager)

 public:
  static engine::Ref<UI_Btn_Manager> Instance;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  void TurnOnOff(const std::string& btnName, bool isOff);
  void ChangeSprite(const std::string& btnName);
  engine::Routine OpenCloseSetting();
  // A short, calm line above the banner for a few seconds ("Overlay/Notice"); a new one
  // replaces the one showing. Used where nothing could be opened or nothing happens yet.
  void ShowNotice(const std::string& text);
  static constexpr float kNoticeSeconds = 2.5f;
  // Starts the settings panel routine (the settings button's handler).
  void StartOpenCloseSetting();
  bool settingRoutineRunning() const { return settingRunning_; }

  engine::Ref<engine::GameObject> UI_Btns;
  engine::Ref<engine::GameObject> LoadingScreen;
  engine::Ref<engine::GameObject> ExitPopUp;
  engine::Ref<engine::GameObject> ConsentPopUp;
  engine::Ref<engine::GameObject> AgreementPopUp;
  engine::Ref<engine::GameObject> RateUsPopUp;
  engine::Ref<engine::ui::Image> muteImage;
  engine::Ref<engine::ui::Image> settingMuteImage;
  engine::Ref<engine::ui::Image> settingMusicImage;
  engine::Ref<engine::ui::Image> peronalizedCheckBox;
  engine::Ref<engine::ui::Image> nonPeronalizedCheckBox;
  engine::Ref<engine::ui::Image> agreementCheckBox;
  engine::Ref<engine::ui::Image> vibrateImage;
  engine::Ref<engine::GameObject> backBtn;
  engine::Ref<engine::GameObject> resetBtn;
  engine::Ref<engine::GameObject> continueBtn;
  engine::Ref<engine::ui::Image> abstractBtn;
  std::vector<engine::SpriteAsset> settingMusicSprite;  // [0] music on, [1] off
  std::vector<engine::SpriteAsset> settingMuteSprite;   // [0] sound on, [1] muted
  std::vector<engine::SpriteAsset> settingCheckSprite;  // [0] "checked", [1] empty
  std::vector<engine::SpriteAsset> muteSprite;          // [0] sound on, [1] muted
  std::vector<engine::SpriteAsset> vibrateSprite;       // [0] vibration on, [1] off
  std::vector<engine::SpriteAsset> abstBtnSprite;       // camera, change, palette, gallery
  engine::Ref<engine::GameObject> settingMenu;
  engine::Ref<engine::ui::RectTransform> settingPanel;
  engine::Ref<engine::ui::RectTransform> settingPanelOn_Target;
  engine::Ref<engine::ui::RectTransform> settingPanelOff_Target;
  engine::Ref<engine::ui::RectTransform> settingIcon;

 private:
  bool settingRunning_ = false;
  engine::Ref<engine::GameObject> notice_;
};
