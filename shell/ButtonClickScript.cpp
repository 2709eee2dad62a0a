/*
 * Answers taps on the app's buttons: opening and leaving toys, the overlay's reset and context
 * buttons, sound and vibration options, consent, rating and store links. Awake attaches a tap
 * listener, and Tap picks the method from the action string, passing value where a method needs a
 * choice. The current and previous toy names and the two button callbacks are static, so all
 * instances share them. Opening or leaving a toy also subscribes OnSceneLoaded, which adjusts
 * sound and overlay once the scene has arrived and then unsubscribes. The controller, overlay and
 * analytics router are looked up at each use and may be absent.
 */
#include "shell/ButtonClickScript.h"

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "shell/AppSettings.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/ToyScenes.h"
#include "shell/LoaderScreen.h"
#include "shell/ShellServices.h"
#include "shell/UI_Btn_Manager.h"
#include "shell/UiAccess.h"

ENGINE_REGISTER_COMPONENT(ButtonClickScript);

ButtonClickScript::Callback ButtonClickScript::OnResetButtonClick;
ButtonClickScript::Callback ButtonClickScript::OnAbstractButtonClick;
std::string ButtonClickScript::gameName;
std::string ButtonClickScript::prevGameName;

namespace {

// Its address is the key given to Add, Count and Remove, so it must stay one single object.
const char kSceneLoadedKey = 0;  // identifies the hook's subscriptions
constexpr const char* kSelectionScene = "Main_SelectionScreen";
// Percent-encoded so that it stays one value of the referrer parameter: %3D stands for "=" and %26
// for "&", which unencoded would split the link's query into separate parameters.
constexpr const char* kMoreAppsTracking =
    "utm_source%3DCalmora_moreappicon%26utm_medium%3DCalmora_moreappicon%26utm_term%3DCalmora_moreappicon%26"
    "utm_content%3DCalmora_moreappicon%26utm_campaign%3DCalmora_moreappicon";

UI_Btn_Manager* Overlay() { return UI_Btn_Manager::Instance.get(); }

// Opens an address; where nothing could open it (no browser, a test or headless run),
// the overlay says so briefly instead of leaving the tap unanswered.
void OpenLink(const std::string& url) {
  if (engine::Device::OpenURL(url)) return;
  if (UI_Btn_Manager* ui = Overlay()) ui->ShowNotice("This link can't be opened here");
}
GameManager* Controller() { return GameManager::instance.get(); }
AnalyticsRouterBase* Router() { return AnalyticsRouterBase::instance.get(); }
engine::World* CurrentWorld() { return engine::World::Current(); }

void Show(const engine::Ref<engine::GameObject>& obj, bool on) {
  if (engine::GameObject* g = obj.get()) g->SetActive(on);
}
// A missing object counts as not showing.
bool Showing(const engine::Ref<engine::GameObject>& obj) {
  engine::GameObject* g = obj.get();
  return g && g->activeSelf();
}
int ActiveBuildIndex() {
  engine::World* w = CurrentWorld();
  // Gives -1 without a world, so callers that compare with 0 treat that case as a scene other than
  // the first.
  return w ? w->scenes().activeScene().buildIndex : -1;
}
// The part before the first underscore (the whole name when it has none).
std::string ShortName(const std::string& name) { return name.substr(0, name.find('_')); }

void Report(const char* event, const char* param) {
  if (AnalyticsRouterBase* r = Router()) r->FireFlurryLog(event, param);
}

}  // namespace

// Tap reads action and value; the other four fields matter to onGameBtnClick, which uses them to
// set up the overlay for the toy being opened.
void ButtonClickScript::Visit(engine::FieldVisitor& v) {
  v.Field("action", action);
  v.Field("value", value);
  v.Field("setResetBtn", setResetBtn);
  v.Field("setAbstBtn", setAbstBtn);
  v.Field("setVibrateBtn", setVibrateBtn);
  v.Field("abstBtnName", abstBtnName);
}

void ButtonClickScript::Awake() {
  engine::ui::Button* b = shellui::ButtonOn(gameObject());
  // A nonzero listenerId_ means the listener is already attached, so a repeated Awake cannot make
  // one tap count twice.
  if (!b || listenerId_) return;
  // The listener holds a Ref and checks it at each tap, so a tap that arrives when the component
  // no longer resolves is dropped.
  engine::Ref<ButtonClickScript> self(this);
  listenerId_ = shellui::AddTapListener(b, [self] {
    if (ButtonClickScript* s = self.get()) s->Tap();
  });
}

void ButtonClickScript::OnDestroy() {}

// Matches action exactly, including case. The music and mute methods get false here, which marks a
// user's tap and makes them toggle; an action that matches nothing is logged with the object's
// path.
void ButtonClickScript::Tap() {
  const std::string& a = action;
  if (a == "onGameBtnClick")
    onGameBtnClick();
  else if (a == "onBackBtnClick")
    onBackBtnClick();
  else if (a == "ResetBtnClick")
    ResetBtnClick();
  else if (a == "AbstractBtnClick")
    AbstractBtnClick();
  else if (a == "ExitGame")
    ExitGame();
  else if (a == "CloseExitWindow")
    CloseExitWindow();
  else if (a == "onSettingBtnClicked")
    onSettingBtnClicked();
  else if (a == "onMusicBtnClicked")
    onMusicBtnClicked(false);
  else if (a == "onMuteBtnClicked")
    onMuteBtnClicked(false);
  else if (a == "onVibrateBtnClicked")
    onVibrateBtnClicked();
  else if (a == "onConsentClicked")
    onConsentClicked(value);
  else if (a == "agreementButtonClicked")
    agreementButtonClicked(value);
  else if (a == "onClickRateOption")
    onClickRateOption(value);
  else if (a == "OpenGameAd")
    OpenGameAd(value);
  else if (a == "ComingSoonTapped") {
    // A toy that is not here yet answers a tap gently rather than not at all.
    if (UI_Btn_Manager* ui = Overlay()) ui->ShowNotice("Coming soon: this toy is on its way");
  } else if (a == "RateUsClosed") {
    if (GameManager* gm = Controller()) gm->RateUsClosed();
  } else if (a == "StartGameAfterLoad") {
    // Anything but the exact text "true" is passed on as false.
    if (GameManager* gm = Controller()) gm->StartGameAfterLoad(value == "true");
  } else
    engine::LogWarning("ButtonClickScript on '", gameObject()->Path(), "': unknown action '", a, "'");
}

// ---------------------------------------------------------------- scene-loaded hook

void ButtonClickScript::SubscribeSceneLoaded() {
  // Every call asks for one more subscription under the shared key, and OnSceneLoaded makes one
  // Remove call each time it runs.
  if (engine::World* w = CurrentWorld())
    w->scenes().sceneLoaded().Add(&kSceneLoadedKey, &ButtonClickScript::OnSceneLoaded);
}

int ButtonClickScript::sceneLoadedSubscriptions() {
  engine::World* w = CurrentWorld();
  return w ? w->scenes().sceneLoaded().Count(&kSceneLoadedKey) : 0;
}

void ButtonClickScript::ResetForTests() {
  OnResetButtonClick = nullptr;
  OnAbstractButtonClick = nullptr;
  gameName.clear();
  prevGameName.clear();
  // Repeats until Remove reports false, because SubscribeSceneLoaded may have run several times
  // under the one key. It works on the current world, so it must be called before that world is
  // unset.
  if (engine::World* w = CurrentWorld())
    while (w->scenes().sceneLoaded().Remove(&kSceneLoadedKey)) {}
}

// Runs after a scene has loaded and tells a toy from the selection screen by the scene's name. For
// a toy it starts the play timer and applies the toy's overlay rules; for the selection screen it
// shows the canvas that onGameBtnClick hid.
void ButtonClickScript::OnSceneLoaded(const engine::SceneInfo& scene, engine::LoadSceneMode) {
  if (GameContsants::GetBannerLoaded() == "true" && ShellAds::showBanner) ShellAds::showBanner();
  GameManager* gm = Controller();
  UI_Btn_Manager* ui = Overlay();
  if (scene.name != kSelectionScene) {
    if (gm) gm->SetAudioListener();
    // Without a router the play timer is not started either; onBackBtnClick stops it under the
    // same condition.
    if (Router()) {
      Report("GameSelection", "");
      if (gm) gm->startTimer = true;
    }
    if (ui) {
      const ToySceneRules& rules = RulesOfScene(scene.name);
      shellui::SetInteractable(ui->muteImage ? ui->muteImage->gameObject() : nullptr, !rules.muteLocked);
      // The icon is tinted black or white on every toy load, so the tint of the previous toy does
      // not carry over.
      if (engine::ui::Image* abst = ui->abstractBtn.get())
        abst->SetColor(rules.darkContextIcon ? engine::Color(0, 0, 0, 1) : engine::Color(1, 1, 1, 1));
    }
  } else {
    if (gm) gm->SetAudioListener();
    if (SelectionScreenLink* sel = SelectionScreenLink::live.get()) Show(sel->canvasParent, true);
  }
  // Makes the hook one-shot: a later load runs it again only after a new subscription.
  if (engine::World* w = CurrentWorld()) w->scenes().sceneLoaded().Remove(&kSceneLoadedKey);
}

// ---------------------------------------------------------------- navigation

void ButtonClickScript::onGameBtnClick() {
  // The button's object name doubles as the name of the scene to open, so renaming the object in
  // the scene breaks the button.
  const std::string& scene = gameObject()->name();
  // A name that is no scene of the app leaves the user on the selection screen.
  if (world().scenes().BuildIndexOf(scene) < 0) {
    engine::LogError("game button '", scene, "': no such scene in the app; staying on the selection screen");
    return;
  }
  gameName = scene;
  if (AnalyticsRouterBase* r = Router()) {
    r->FireFlurryLog("Settings", "");
    // The router gets the short name: "NeonMaze_Scene_1" becomes "NeonMaze".
    r->gameName = ShortName(gameName);
  }
  // prevGameName is set on the back press, so leaving a toy and reopening the same one is not
  // counted again, while a different toy is. It starts empty, which makes the first visit count.
  if (gameName != prevGameName)
    if (GameManager* gm = Controller()) gm->IncreaseCount();
  if (SelectionScreenLink* sel = SelectionScreenLink::live.get()) Show(sel->canvasParent, false);
  UI_Btn_Manager* ui = Overlay();
  if (ui) {
    // The loading screen is what starts the change of scene; without an overlay this method only
    // records the choice, hides the canvas and subscribes the hook.
    Show(ui->LoadingScreen, true);
    if (LoaderScreen* loader = LoaderScreen::instance.get()) loader->LoadingScreen(gameName);
    ui->TurnOnOff("reset", setResetBtn);
    ui->TurnOnOff("abstract", setAbstBtn);
    ui->TurnOnOff("vibrateSet", setVibrateBtn);
    ui->ChangeSprite(abstBtnName);
  }
  SubscribeSceneLoaded();
}

void ButtonClickScript::onBackBtnClick() {
  // Recorded ahead of the early returns below, so onGameBtnClick can compare toys even when this
  // press ends in an ad or is ignored.
  prevGameName = gameName;
  GameManager* gm = Controller();
  if (gm) gm->startPlaying = false;
  std::string shortName = ShortName(world().scenes().activeScene().name);
  engine::LogInfo("Scene name: ", shortName);
  if (RulesOfGame(shortName).resetsMazeTutorialOnBack) GameContsants::SetMazeTut(0);
  // At a count of exactly 3 the controller takes over and this method loads no scene itself. The
  // test comes before the pop-up check, so an open rating pop-up does not stop it.
  if (GameContsants::GetAdvCount() == 3) {
    engine::LogInfo("Show adv or rate us!");
    if (gm) gm->DisplayAdOrRateUs();
    return;
  }
  // Ignores the press while the rating pop-up is up, or while gameNotFocus is set and the banner
  // state is anything but "false". With the state at "false", gameNotFocus alone does not block
  // leaving.
  UI_Btn_Manager* ui = Overlay();
  if ((ui && Showing(ui->RateUsPopUp)) || (GameContsants::GetBannerLoaded() != "false" && gm && gm->gameNotFocus))
    return;
  engine::LogInfo("Back pressed");
  if (Router()) {
    Report("GameUI", "OtherButtons");
    Report("BackButton", "");
    if (gm) gm->startTimer = false;
  }
  if (ui) Show(ui->UI_Btns, false);
  world().scenes().LoadScene(kSelectionScene);
  SubscribeSceneLoaded();
}

void ButtonClickScript::SetOnResetButtonClick(Callback callback) {
  // Registering a reset callback also subscribes the scene-loaded hook, unlike
  // SetOnAbstractButtonClick. An empty callback turns the button off.
  OnResetButtonClick = std::move(callback);
  SubscribeSceneLoaded();
}

void ButtonClickScript::SetOnAbstractButtonClick(Callback callback) { OnAbstractButtonClick = std::move(callback); }

void ButtonClickScript::ResetBtnClick() {
  engine::LogInfo("resetBtnClick");
  if (!OnResetButtonClick) return;
  // Running a copy matters because assigning to the static function would otherwise destroy the
  // one still executing.
  Callback run = OnResetButtonClick;  // the callback may register a new one
  run();
  // Tested again after the run: a callback that cleared itself is not added to resetCount.
  if (OnResetButtonClick)
    if (AnalyticsRouterBase* r = Router()) {
      r->isGameUILogFired = false;
      r->resetCount += 1;
    }
}

void ButtonClickScript::AbstractBtnClick() {
  if (!OnAbstractButtonClick) return;
  Callback run = OnAbstractButtonClick;
  run();
  // Same rule as for reset: the press counts only if a callback is still registered after the run.
  if (OnAbstractButtonClick)
    if (AnalyticsRouterBase* r = Router()) {
      r->isGameUILogFired = false;
      r->changeCount += 1;
    }
}

void ButtonClickScript::ExitGame() { engine::Device::Quit(world()); }

void ButtonClickScript::CloseExitWindow() {
  if (UI_Btn_Manager* ui = Overlay()) Show(ui->ExitPopUp, false);
}

// ---------------------------------------------------------------- options

void ButtonClickScript::onSettingBtnClicked() {
  if (UI_Btn_Manager* ui = Overlay()) ui->StartOpenCloseSetting();
}

// A tap flips the flag, stores it and updates the overlay; with isGameManger true the present flag
// is only applied. The flag reads as "music off": while it is set, the bgMusic object is hidden.
void ButtonClickScript::onMusicBtnClicked(bool isGameManger) {
  GameManager* gm = Controller();
  if (!gm) return;
  if (!isGameManger) {
    gm->isMusic = !gm->isMusic;
    GameContsants::SetMusic(gm->isMusic ? 1 : 0);
    if (UI_Btn_Manager* ui = Overlay()) ui->TurnOnOff("music", gm->isMusic);
    if (AnalyticsRouterBase* r = Router()) r->isSettingLogFired = false;
  }
  // Background music is touched only in the scene with build index 0; elsewhere a tap changes the
  // stored setting and nothing audible.
  if (ActiveBuildIndex() == 0) {
    if (gm->isMusic) {
      Show(gm->bgMusic, false);
    } else {
      Show(gm->bgMusic, true);
      engine::AudioListener::SetVolume(1.0f);
    }
  }
}

// Works like onMusicBtnClicked: a tap flips and stores the flag, while isGameManger true just
// applies it to the present scene.
void ButtonClickScript::onMuteBtnClicked(bool isGameManger) {
  GameManager* gm = Controller();
  if (!gm) return;
  if (!isGameManger) {
    gm->isMute = !gm->isMute;
    GameContsants::SetMute(gm->isMute ? 1 : 0);
    if (UI_Btn_Manager* ui = Overlay()) ui->TurnOnOff("mute", gm->isMute);
  }
  int index = ActiveBuildIndex();
  if (index != 0) {
    if (AnalyticsRouterBase* r = Router()) {
      r->isGameUILogFired = false;
      // Read after SetMute above, so a tap reports the new value.
      r->settingsSound = GameContsants::GetMute();
      r->FireFlurryLog("GameUI", "Mute");
    }
    // Muting silences the listener from build index 2 upwards. At index 1, and at -1 without a
    // world, the volume stays at 1 even when muted.
    if (gm->isMute)
      engine::AudioListener::SetVolume(index < 2 ? 1.0f : 0.0f);
    else
      engine::AudioListener::SetVolume(1.0f);
  } else if (!isGameManger) {
    if (AnalyticsRouterBase* r = Router()) {
      r->isSettingLogFired = false;
      r->UISound = GameContsants::GetMute();
    }
  }
  // Applies in every scene and for both kinds of caller, so the click sound follows the flag even
  // where the listener's volume is left alone.
  if (engine::AudioSource* click = gm->clickSound.get()) click->SetEnabled(!gm->isMute);
}

void ButtonClickScript::onVibrateBtnClicked() {
  // The toggle starts from the stored value, since there is no flag on the controller as for music
  // and mute. Any stored value other than 1 counts as off and becomes 1.
  bool on = !(GameContsants::GetVibration() == 1);
  AnalyticsRouterBase* r = Router();
  if (r) r->isGameUILogFired = false;
  GameContsants::SetVibration(on ? 1 : 0);
  if (UI_Btn_Manager* ui = Overlay()) ui->TurnOnOff("vibrate", on);
  if (r) r->FireFlurryLog("GameUI", "Vibrate");
}

void ButtonClickScript::onConsentClicked(const std::string& btnValue) {
  UI_Btn_Manager* ui = Overlay();
  if (btnValue == "iBtn") {
    if (ui) Show(ui->ConsentPopUp, !Showing(ui->ConsentPopUp));
  } else if (btnValue == "personalized" || btnValue == "nonPersonalized") {
    // The button's value is stored as it is and also names the overlay element to switch, so the
    // three uses of the text must stay the same.
    GameContsants::SetConsent(btnValue);
    if (ui) ui->TurnOnOff(btnValue, false);
    if (AnalyticsRouterBase* r = Router()) r->isSettingLogFired = false;
  }
}

void ButtonClickScript::agreementButtonClicked(const std::string& btnValue) {
  UI_Btn_Manager* ui = Overlay();
  if (btnValue == "agreeCheckBox") {
    engine::ui::Image* box = ui ? ui->agreementCheckBox.get() : nullptr;
    // The box's present sprite decides the direction, not the stored answer, so the sprite must be
    // named "checked" when ticked. Without an overlay or a box the tap stores "Agreed".
    if (box && box->sprite().name == "checked") {
      GameContsants::SetAgreed("notAgreed");
      ui->TurnOnOff("agree", false);
    } else {
      GameContsants::SetAgreed("Agreed");
      if (ui) ui->TurnOnOff("agree", true);
    }
  } else if (btnValue == "continue") {
    if (ui) Show(ui->AgreementPopUp, false);
    if (SelectionScreenLink* sel = SelectionScreenLink::live.get()) sel->startSelectionAnimation();
  } else if (btnValue == "service") {
    OpenLink(AppSettings::Current().termsOfServiceUrl);
  } else if (btnValue == "privacy") {
    OpenLink(AppSettings::Current().privacyUrl);
  }
}

void ButtonClickScript::onClickRateOption(const std::string& btnValue) {
  UI_Btn_Manager* ui = Overlay();
  GameManager* gm = Controller();
  if (btnValue == "OpenRate") {
    if (ui) Show(ui->RateUsPopUp, true);
  } else if (btnValue == "RateNow") {
    // Stored before the link is tried, so the app counts as rated even if the store page could not
    // be opened.
    GameContsants::SetRated("Rated");
    AppSettings::Current();  // makes sure the package identifier has been read
    OpenLink("market://details?id=" + engine::Device::PackageIdentifier());
    if (ui) Show(ui->RateUsPopUp, false);
    engine::LogInfo("***Rate now**");
    // Rating ends through the same controller call as closing an ad, after the pop-up has been
    // hidden.
    if (gm) gm->AdClosed();
    Report("RateUs", "");
  } else if (btnValue == "CloseRate") {
    if (ui) Show(ui->RateUsPopUp, false);
    engine::LogInfo("***Close Rate**");
    // Closing without rating keeps the user in the present scene. It sets startPlaying again,
    // which onBackBtnClick had cleared, and clears gameNotFocus, which could otherwise make the
    // next back press be ignored.
    if (gm) {
      gm->SetAudioListener();
      gm->startPlaying = true;
      gm->gameNotFocus = false;
    }
  }
}

void ButtonClickScript::OpenGameAd(const std::string& name) {
  const AppSettings& s = AppSettings::Current();
  const std::string* listing = nullptr;
  if (name == "Tarvo")
    listing = &s.tarvoListing;
  else if (name == "Pemmel")
    listing = &s.pemmelListing;
  else if (name == "Zundle")
    listing = &s.zundleListing;
  else if (name == "Orifa")
    listing = &s.orifaListing;
  // A name that matches none of the four apps opens nothing and shows no notice.
  if (!listing) return;
  // The listing must already carry a query, as the defaults do with "?id=", because the referrer
  // is joined on with "&".
  OpenLink(*listing + "&referrer=" + kMoreAppsTracking);
}
