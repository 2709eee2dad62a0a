/*
 * Runs a scene load as a routine that animates the dots and then switches its own object off. That
 * switch-off is the hand-over: OnDisable does the work of starting the game, so other code that
 * deactivates the live screen triggers it as well, unless skipHandOver_ is set. LoadingScreen
 * stops play first and starts the routine only when gameNotFocus is clear.
 */
#include "shell/LoaderScreen.h"

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "shell/GameManager.h"
#include "shell/ShellServices.h"
#include "shell/UI_Btn_Manager.h"
#include "shell/ToyKit.h"

ENGINE_REGISTER_COMPONENT(LoaderScreen);

engine::Ref<LoaderScreen> LoaderScreen::instance;

void LoaderScreen::Visit(engine::FieldVisitor& v) { v.Field("dots", dots); }

void LoaderScreen::Awake() {
  if (toykit::ClaimInstance(instance, this)) world().DontDestroyOnLoad(gameObject());
}

void LoaderScreen::OnDestroy() { toykit::ReleaseInstance(instance, this); }

void LoaderScreen::LoadingScreen(const std::string& sceneName) {
  GameManager* gm = GameManager::instance.get();
  if (gm) gm->startPlaying = false;
  if (gm && gm->gameNotFocus) return;
  if (!isActiveAndEnabled()) {
    engine::LogWarning("loading screen: not shown; cannot load ", sceneName);
    return;
  }
  StartRoutine(Load(sceneName));
}

void LoaderScreen::DotsOff() {
  for (auto& d : dots)
    if (engine::GameObject* g = d.get()) g->SetActive(false);
}

// Takes the name by value, since the routine outlives the call and a reference could dangle after
// the first wait.
engine::Routine LoaderScreen::Load(std::string sceneName) {
  std::shared_ptr<engine::AsyncOperation> op = world().scenes().LoadSceneAsync(sceneName);
  const int total = static_cast<int>(dots.size());
  while (op && !op->isDone() && !op->failed()) {
    // With 3 dots, counter goes from 0 to 3 at 0.2 s plus a frame each, then the row clears and
    // restarts; a finished load is noticed only between these steps.
    if (counter < total) {
      co_await engine::WaitForSeconds{0.2f};
      if (engine::GameObject* d = dots[static_cast<size_t>(counter)].get()) d->SetActive(true);
      ++counter;
      engine::LogDebug("Counter ", counter);
      co_await engine::NextFrame{};
    } else {
      co_await engine::WaitForSeconds{0.1f};
      DotsOff();
      counter = 0;
      co_await engine::NextFrame{};
    }
  }
  DotsOff();
  if (!op || op->failed()) {
    engine::LogError("loading screen: the scene '", sceneName, "' could not be loaded; back to the selection screen");
    // SetActive runs OnDisable, so the flag must be up around this call; OnDisable then returns
    // early and the counter is reset here instead.
    skipHandOver_ = true;
    gameObject()->SetActive(false);
    skipHandOver_ = false;
    counter = 0;
    if (SelectionScreenLink* sel = SelectionScreenLink::live.get())
      if (engine::GameObject* c = sel->canvasParent.get()) c->SetActive(true);
    co_return;
  }
  gameObject()->SetActive(false);
}

void LoaderScreen::OnDisable() {
  if (instance.get() != this || skipHandOver_ || gameObject()->isPendingDestroy()) return;
  counter = 0;
  GameManager* gm = GameManager::instance.get();
  if (gm) {
    if (engine::GameObject* music = gm->bgMusic.get()) music->SetActive(false);
    gm->SetAudioListener();
    gm->startPlaying = true;
  }
  if (world().scenes().activeScene().name != "Main_SelectionScreen")
    if (UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get())
      if (engine::GameObject* g = ui->UI_Btns.get()) g->SetActive(true);
}
