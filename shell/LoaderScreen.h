// LoaderScreen: the overlay's loading screen. LoadingScreen(name) loads a game's scene
// in the background while a row of dots lights up one by one (0.2 s apart, all clearing
// 0.1 s after the last); when the load is done the screen hides itself, and hiding it
// hands the game over: background music off, sound settings applied, startPlaying on,
// the in-game buttons shown (for any scene but the selection screen).
//
// A load that fails (a scene file that cannot be read) is logged; the screen hides
// without the hand-over and the selection screen comes back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {
class AsyncOperation;
}

class LoaderScreen : public engine::Component {
  ENGINE_COMPONENT(LoaderScreen)

 public:
  static engine::Ref<LoaderScreen> instance;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  void LoadingScreen(const std::string& sceneName);

  std::vector<engine::Ref<engine::GameObject>> dots;
  int counter = 0;

 private:
  engine::Routine Load(std::string sceneName);
  void DotsOff();
  bool skipHandOver_ = false;
};
