/*
 * Keeps one controller alive across scenes and drives the shell's per-frame work from it. Awake
 * claims the instance and writes the defaults before it reads a setting; Start then wires click
 * sounds and may raise the agreement popup. Update ends finished play-time waits, starts a new one
 * while startTimer is set, and turns the back key into a popup toggle or a back tap. The pacing
 * counters live in the settings store: IncreaseCount advances them, DisplayAdOrRateUs reads them
 * to choose what to show, and SetCounters puts a spent counter back to 0.
 */
#include "shell/GameManager.h"

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/ui/Button.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/ShellServices.h"
#include "shell/UI_Btn_Manager.h"
#include "shell/UiAccess.h"
#include "shell/Vibrator.h"

ENGINE_REGISTER_COMPONENT(GameManager);

engine::Ref<GameManager> GameManager::instance;

void GameManager::Visit(engine::FieldVisitor& v) {
  v.Field("clickSound", clickSound);
  v.Field("bgMusic", bgMusic);
  v.Field("inGameUIBtns", inGameUIBtns);
}

void GameManager::Awake() {
  if (!instance) {
    instance = this;
    world().DontDestroyOnLoad(gameObject());
  } else {
    // A reload of the first scene brings a copy: it removes itself but still applies
    // the stored settings below (they act on the store, the overlay and audio only).
    world().Destroy(gameObject());
  }
  // Has to precede SetIcons, which hands the stored consent string to TurnOnOff; on a first run it
  // would otherwise be empty.
  GameContsants::WriteStartupDefaults();
  SetIcons();
  isMute = GameContsants::GetMute() != 0;
  isMusic = GameContsants::GetMusic() != 0;
  SetAudioListener();
}

void GameManager::OnDestroy() {
  // A discarded copy is destroyed too, so the handle is emptied only by the controller it points
  // to.
  if (instance.get() == this) instance.Reset();
}

void GameManager::Start() {
  engine::Device::SetSleepTimeout(world(), engine::Device::kSleepNever);
  Vibrator::Init();
  // Captures a handle and not the bare pointer, so a tap that comes after the controller is gone
  // does nothing.
  auto playClick = [this_ref = engine::Ref<GameManager>(this)] {
    if (GameManager* gm = this_ref.get()) gm->PlayClickSound();
  };
  for (engine::ui::Button* b : world().FindObjectsOfType<engine::ui::Button>(false)) {
    buttons.emplace_back(b);
    shellui::AddTapListener(b, playClick);
  }
  for (auto& r : inGameUIBtns)
    if (engine::ui::Button* b = r.get()) shellui::AddTapListener(b, playClick);

  if (GameContsants::GetAgreed() == "notAgreed") {
    engine::LogInfo("Agreement Pop");
    if (UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get()) {
      ui->TurnOnOff("agree", false);
      if (engine::GameObject* popup = ui->AgreementPopUp.get()) popup->SetActive(true);
    }
  }
}

void GameManager::SetIcons() {
  UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get();
  if (!ui) return;
  ui->TurnOnOff("mute", isMute);
  ui->TurnOnOff("music", GameContsants::GetMusic() != 0);
  ui->TurnOnOff(GameContsants::GetConsent(), false);
}

void GameManager::SetAudioListener() {
  engine::LogInfo("Setting audio listener");
  ButtonClickScript::onMuteBtnClicked(true);
  ButtonClickScript::onMusicBtnClicked(true);
}

void GameManager::StartGameAfterLoad(bool startGame) {
  if (startGame) {
    SetAudioListener();
    startPlaying = true;
  } else {
    startPlaying = false;
  }
}

// A = 2 and R = 3 become 3 and 4, the pair that lets DisplayAdOrRateUs want both an interstitial
// and the popup.
void GameManager::IncreaseCount() {
  int a = GameContsants::GetAdvCount() + 1;
  if (a >= 4) a = 0;
  GameContsants::SetAdvCount(a);
  int r = GameContsants::GetRateCount() + 1;
  if (r >= 6) r = 0;
  GameContsants::SetRateCount(r);
}

void GameManager::SetCounters() {
  if (GameContsants::GetAdvCount() == 3) GameContsants::SetAdvCount(0);
  if (GameContsants::GetRateCount() == 4) GameContsants::SetRateCount(0);
}

namespace {
void ShowRateUs() {
  if (UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get())
    if (engine::GameObject* p = ui->RateUsPopUp.get()) p->SetActive(true);
}
// Shows the interstitial through the ad controller; without one it is "not shown".
bool ShowInterstitial() {
  if (!ShellAds::showInterstitial) return false;
  ShellAds::showInterstitial();
  return true;
}
}  // namespace

// Both counters are copied first, because AdClosed and SetCounters change them in the store.
// Unrated with R = 4 and A = 1, only the popup shows; with R = 2 and A = 3, only an interstitial
// is tried; with R = 2 and A = 1, nothing happens.
void GameManager::DisplayAdOrRateUs() {
  const int a = GameContsants::GetAdvCount();
  const int r = GameContsants::GetRateCount();
  const bool ready = GameContsants::GetInterstitialLoaded() == "true";
  const bool unrated = GameContsants::GetRated() == "NotRated";
  bool closedNow = false;  // no ad could be shown: AdClosed after the counters wrap
  if (r == 4 && a <= 2 && unrated) {
    gameNotFocus = true;
    ShowRateUs();
  } else if (r == 4 && a == 3) {
    if (ready) {
      gameNotFocus = true;
      if (!ShowInterstitial()) closedNow = true;
      if (unrated) ShowRateUs();
    } else {
      closedNow = true;
    }
  } else if (a == 3) {
    if (ready) {
      gameNotFocus = true;
      if (!ShowInterstitial()) closedNow = true;
    } else {
      closedNow = true;
    }
  }
  if (closedNow) AdClosed();
  SetCounters();
}

void GameManager::AdClosed() {
  gameNotFocus = false;
  // Wrapped before the back tap is passed on, so the handler finds A at 0 and not still at 3.
  SetCounters();
  engine::LogInfo("Ads close back button pressed");
  if (GameContsants::GetInterstitialLoaded() != "true") return;
  UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get();
  engine::GameObject* back = ui ? ui->backBtn.get() : nullptr;
  if (ButtonClickScript* handler = back ? back->GetComponent<ButtonClickScript>() : nullptr) handler->onBackBtnClick();
}

void GameManager::RateUsClosed() { gameNotFocus = false; }

void GameManager::PlayClickSound() {
  if (engine::AudioSource* s = clickSound.get()) s->Play();
}

void GameManager::PushTimer(double due) {
  // Also true on the first call, when both are 0, which keeps the modulo below from dividing by
  // zero.
  if (timerCount_ == timerDue_.size()) {
    // Grow the ring, keeping the order of the waits.
    std::vector<double> grown(timerDue_.empty() ? 128 : timerDue_.size() * 2);
    // With 128 slots and the head at 100, wait 28 is read from slot 0 and lands in slot 28 of the
    // new ring.
    for (size_t i = 0; i < timerCount_; ++i) grown[i] = timerDue_[(timerHead_ + i) % timerDue_.size()];
    timerDue_ = std::move(grown);
    timerHead_ = 0;
  }
  timerDue_[(timerHead_ + timerCount_) % timerDue_.size()] = due;
  ++timerCount_;
}

void GameManager::RunDueTimers() {
  const engine::Time& t = world().time();
  // The waits are all one second long and queued as game time advances, so the head is the
  // earliest and the loop can stop at the first one not yet due.
  while (timerCount_ > 0 && timerDue_[timerHead_] <= t.time) {
    timerHead_ = (timerHead_ + 1) % timerDue_.size();
    --timerCount_;
    // Without a router the wait is still dropped and its time goes uncounted.
    if (AnalyticsRouterBase* router = AnalyticsRouterBase::instance.get()) router->timer += t.unscaledDeltaTime;
  }
}

void GameManager::Update() {
  // Each frame of an open game starts a one-second wait that then adds the unscaled
  // length of the frame it ends on to the visit's play time. Waits already started
  // complete even after the game is left.
  RunDueTimers();
  if (startTimer) PushTimer(world().time().time + 1.0);

  if (world().input().backKeyDown()) {
    if (world().scenes().activeScene().buildIndex == 0) {
      // The back key opens the exit popup, and a second press while it shows closes it.
      if (UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get())
        if (engine::GameObject* p = ui->ExitPopUp.get()) p->SetActive(!p->activeSelf());
      PlayClickSound();
    } else {
      engine::LogInfo("Update back button pressed");
      UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get();
      engine::GameObject* back = ui ? ui->backBtn.get() : nullptr;
      if (ButtonClickScript* handler = back ? back->GetComponent<ButtonClickScript>() : nullptr)
        handler->onBackBtnClick();
    }
  }
}
