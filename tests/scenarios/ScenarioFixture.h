// A running app on the real scenes for scenario tests: no window, null devices, a data
// folder of its own, taps on named objects and the device back key on the injected clock.
#pragma once
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/storage/SettingsStore.h"
#include "selection/ReadXml.h"
#include "shell/ButtonClickScript.h"

class AppScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (std::string("calmora-scenario-") + std::to_string(::getpid()) +
                                                     "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ReadXml::lists().Clear();  // every launch reads the catalogue afresh
  }
  void TearDown() override {
    app_.reset();
    ButtonClickScript::OnResetButtonClick = nullptr;
    ButtonClickScript::OnAbstractButtonClick = nullptr;
    ButtonClickScript::gameName.clear();
    ButtonClickScript::prevGameName.clear();
    ReadXml::lists().Clear();
    std::filesystem::remove_all(dir_);
  }

  // Starts the app on the first scene; `keepCatalogue` leaves lists filled by the test.
  void Launch(int width = 1080, int height = 1920) {
    app_.reset();
    engine::AppConfig c;
    c.nullDevices = true;
    c.dataDir = (dir_ / "data").string();
    c.seed = 7;
    c.screenWidth = width;
    c.screenHeight = height;
    app_ = std::make_unique<engine::App>(c);
    ASSERT_TRUE(app_->Init());
    ButtonClickScript::gameName.clear();
    ButtonClickScript::prevGameName.clear();
  }

  engine::World& world() { return app_->world(); }
  engine::GameObject* Find(const std::string& path) { return world().FindIncludingInactive(path); }
  bool Active(const std::string& path) {
    engine::GameObject* g = Find(path);
    return g && g->activeInHierarchy();
  }

  void Wait(float seconds) { app_->Frames(static_cast<int>(std::lround(seconds * 60.0f))); }

  bool CentreOf(const std::string& path, engine::Vec2& p) {
    engine::GameObject* obj = Find(path);
    if (!obj || !obj->activeInHierarchy()) return false;
    for (engine::EngineSystem* s : world().systems()) {
      engine::Vec4 r;
      if (s->ScreenRectOf(*obj, r)) {
        p = engine::Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
        return true;
      }
    }
    return false;
  }
  void TapAt(engine::Vec2 p) {
    app_->scripted().Press(p);
    app_->Frame(engine::App::kScriptFrame);
    app_->scripted().Release(p);
    app_->Frame(engine::App::kScriptFrame);
  }
  // Taps the centre of a shown UI object, as `tap @Path` does.
  void Tap(const std::string& path) {
    engine::Vec2 p(0.0f);
    ASSERT_TRUE(CentreOf(path, p)) << "cannot tap '" << path << "'";
    TapAt(p);
  }
  void Back() {
    app_->scripted().KeyDown(engine::Key::Back);
    app_->Frame(engine::App::kScriptFrame);
    app_->scripted().KeyUp(engine::Key::Back);
    app_->Frame(engine::App::kScriptFrame);
  }
  // Scene files load on the loader thread: frames run (on the injected clock) until the
  // named scene is active and its loading screen has closed, or a generous bound passes.
  bool WaitForScene(const std::string& name) {
    for (int i = 0; i < 2000; ++i) {
      if (world().scenes().activeScene().name == name && !Active("Overlay/LoadingScreen")) {
        Wait(0.2f);
        return true;
      }
      app_->Frame(engine::App::kScriptFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Whether the entry's centre lies inside the list's visible part.
  bool InView(const std::string& path) {
    engine::Vec2 c(0.0f);
    engine::Vec4 view;
    engine::GameObject* viewport = Find("SelectionCanvas/ListViewport");
    if (!CentreOf(path, c) || !viewport) return false;
    for (engine::EngineSystem* sys : world().systems())
      if (sys->ScreenRectOf(*viewport, view)) return c.y > view.y && c.y < view.y + view.w;
    return false;
  }
  // Opens a game from the selection screen and waits for its scene.
  void OpenGame(const std::string& scene) {
    const std::string path = std::string(kList) + "/" + scene;
    if (InView(path)) {
      Tap(path);
    } else {
      // Further down the list: its button's own handler, as its tap would run it.
      engine::GameObject* button = Find(path);
      ASSERT_NE(button, nullptr) << scene;
      button->GetComponent<ButtonClickScript>()->onGameBtnClick();
    }
    EXPECT_TRUE(WaitForScene(scene)) << scene << " did not open";
  }
  void LeaveGame(bool withBackKey = false) {
    if (withBackKey)
      Back();
    else
      Tap("Overlay/UI_Btns/backBtn");
    EXPECT_TRUE(WaitForScene("Main_SelectionScreen"));
  }
  // Ticks the agreement box and continues, then lets the opening animation finish.
  void AgreeAndContinue() {
    Tap("Overlay/AgreementPopUp/Card/agreeCheckBox");
    Tap("Overlay/AgreementPopUp/Card/continueBtn");
    Wait(5.0f);
  }

  static constexpr const char* kList = "SelectionCanvas/ListViewport/SelectionScreen";
  std::filesystem::path dir_;
  std::unique_ptr<engine::App> app_;
};
