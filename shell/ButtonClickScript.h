// ButtonClickScript: the handlers of the shell's buttons (navigation, shell hooks,
// settings and popup options). Each shell button carries one; the scene names the
// operation it calls (`action`) and the text value passed to those that take one
// (`value`). Game buttons, copies of the selection screen's template, call
// onGameBtnClick and carry their catalogue entry's overlay flags.
//
// Toy-facing API (static; call at the toy's creation or start step):
//   ButtonClickScript::SetOnResetButtonClick(callback)     the overlay's reset button
//   ButtonClickScript::SetOnAbstractButtonClick(callback)  the context-action button
// Each stores one callback without arguments, replaced by the next registration and
// never cleared: a toy that registers none keeps the previous toy's (its catalogue entry
// disables or hides the buttons). Registering a reset callback also subscribes the
// scene-loaded hook once more.
//
// Actions: onGameBtnClick, onBackBtnClick, ResetBtnClick, AbstractBtnClick, ExitGame,
// CloseExitWindow, onSettingBtnClicked, onMusicBtnClicked, onMuteBtnClicked,
// onVibrateBtnClicked, onConsentClicked, agreementButtonClicked, onClickRateOption,
// OpenGameAd, and the app controller's RateUsClosed, StartGameAfterLoad (value "true"
// or "false").
#pragma once
#include <functional>
#include <string>

#include "engine/assets/SceneManager.h"
#include "engine/core/Object.h"

class ButtonClickScript : public engine::Component {
  ENGINE_COMPONENT(ButtonClickScript)

 public:
  using Callback = std::function<void()>;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Runs the scene's action for a tap.
  void Tap();

  // --- navigation and hooks ---
  void onGameBtnClick();
  static void OnSceneLoaded(const engine::SceneInfo& scene, engine::LoadSceneMode mode);
  void onBackBtnClick();
  static void SetOnResetButtonClick(Callback callback);
  static void SetOnAbstractButtonClick(Callback callback);
  void ResetBtnClick();
  void AbstractBtnClick();
  void ExitGame();
  void CloseExitWindow();

  // --- settings and popup options ---
  void onSettingBtnClicked();
  static void onMusicBtnClicked(bool isGameManger);
  static void onMuteBtnClicked(bool isGameManger);
  void onVibrateBtnClicked();
  void onConsentClicked(const std::string& btnValue);
  void agreementButtonClicked(const std::string& btnValue);
  void onClickRateOption(const std::string& btnValue);
  void OpenGameAd(const std::string& gameName);

  // The hooks and the shared game names.
  static Callback OnResetButtonClick;
  static Callback OnAbstractButtonClick;
  static std::string gameName;
  static std::string prevGameName;
  // Pending runs of the scene-loaded hook (its subscriptions).
  static int sceneLoadedSubscriptions();
  static void SubscribeSceneLoaded();
  static void ResetForTests();  // hooks, names and subscriptions back to empty

  // Scene fields.
  std::string action;
  std::string value;
  bool setResetBtn = false;
  bool setAbstBtn = false;
  bool setVibrateBtn = false;
  std::string abstBtnName;

 private:
  uint32_t listenerId_ = 0;
};
