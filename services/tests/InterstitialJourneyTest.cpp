// The ads and analytics journey on the real scenes, in process: from a fresh data
// folder, three toy visits; the third back press shows the interstitial, its close
// button returns to the selection screen and the interstitial counter is 0 again.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/app/Script.h"
#include "engine/assets/SceneManager.h"
#include "engine/storage/SettingsStore.h"

namespace {

nlohmann::json ReadJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

const nlohmann::json* FindObject(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

bool Active(const nlohmann::json& dump, const std::string& path) {
  const nlohmann::json* o = FindObject(dump, path);
  return o && (*o)["active"].get<bool>();
}

std::vector<nlohmann::json> Events(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<nlohmann::json> out;
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}

// Runs the script's commands on the app's fixed clock like the script runner, except
// that a scene load under way on the loader thread is let finish before the script goes
// on: without a display the frames run far faster than real time, and the script's
// waits must not outrun the loader.
class JourneyRunner {
 public:
  explicit JourneyRunner(engine::App& app) : app_(app) {}

  bool Run(const engine::Script& script, std::string& why) {
    using Op = engine::ScriptCommand::Op;
    for (const engine::ScriptCommand& c : script.commands) {
      if (app_.world().quitRequested()) break;  // the app quit: the script ends here
      why = "line " + std::to_string(c.line);
      switch (c.op) {
        case Op::Wait:
          Frames(static_cast<int>(std::lround(c.seconds * 60.0f)));
          break;
        case Op::Frames:
          Frames(c.count);
          break;
        case Op::Tap:
          Tap(c.a);
          break;
        case Op::TapPath: {
          engine::GameObject* obj = app_.world().Find(c.text);
          engine::Vec4 r;
          bool found = false;
          if (obj)
            for (engine::EngineSystem* s : app_.world().systems())
              if (s->ScreenRectOf(*obj, r)) {
                found = true;
                break;
              }
          if (!found) return why += ": no active object with a rectangle at " + c.text, false;
          Tap(engine::Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f));
          break;
        }
        case Op::Back:
          app_.scripted().KeyDown(engine::Key::Back);
          Frames(1);
          app_.scripted().KeyUp(engine::Key::Back);
          Frames(1);
          break;
        case Op::Dump:
          if (!engine::WriteDump(app_.world(), c.text)) return why += ": dump failed", false;
          break;
        default:
          return why += ": command not used by this journey", false;
      }
    }
    app_.world().CallApplicationQuit();
    return true;
  }

 private:
  void Tap(engine::Vec2 p) {
    app_.scripted().Press(p);
    Frames(1);
    app_.scripted().Release(p);
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n && !app_.world().quitRequested(); ++i) {
      app_.Frame(engine::App::kScriptFrame);
      for (int spin = 0; spin < 5000 && app_.world().scenes().loadPending(); ++spin) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        app_.Frame(engine::App::kScriptFrame);
      }
    }
  }
  engine::App& app_;
};

TEST(InterstitialJourney, TheThirdBackPressShowsTheAdAndItsCloseReturnsToTheSelectionScreen) {
  const auto work = std::filesystem::temp_directory_path() / ("calmora-journey-" + std::to_string(::getpid()));
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work / "dumps");

  std::ifstream in(std::string(CALMORA_SERVICES_SCRIPTS) + "/interstitial_journey.script");
  ASSERT_TRUE(in) << "journey script missing";
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  for (size_t at = text.find("DUMP_DIR"); at != std::string::npos; at = text.find("DUMP_DIR"))
    text.replace(at, 8, (work / "dumps").string());
  engine::Script script;
  std::string error;
  ASSERT_TRUE(engine::ParseScript(text, "interstitial_journey.script", script, error)) << error;

  {
    engine::AppConfig config;
    config.dataDir = (work / "data").string();
    config.nullDevices = true;
    config.headless = true;
    config.screenWidth = 1080;
    config.screenHeight = 2600;
    config.seed = 7;
    config.adsMode = "ok";
    engine::App app(config);
    ASSERT_TRUE(app.Init());
    JourneyRunner runner(app);
    std::string why;
    ASSERT_TRUE(runner.Run(script, why)) << why;
  }

  const auto second = ReadJson(work / "dumps" / "3-second-toy.json");
  EXPECT_EQ(second["scene"], "NeonMaze_Scene_1");
  const auto third = ReadJson(work / "dumps" / "4-interstitial.json");
  EXPECT_EQ(third["scene"], "PenClicker_Scene_1");
  EXPECT_TRUE(Active(third, "AdLayer/AdInterstitial"));
  EXPECT_TRUE(Active(third, "AdLayer/AdInterstitial/AdClose"));
  EXPECT_TRUE(Active(third, "AdLayer/AdBanner"));  // the banner stays in every scene

  const auto after = ReadJson(work / "dumps" / "5-after-close.json");
  EXPECT_EQ(after["scene"], "Main_SelectionScreen");
  EXPECT_FALSE(Active(after, "AdLayer/AdInterstitial"));
  EXPECT_TRUE(Active(after, "SelectionCanvas"));

  engine::SettingsStore store;
  ASSERT_TRUE(store.Open((work / "data").string()));
  std::string interstitialCount, ready;
  for (const auto& e : store.Entries()) {
    if (e.key == "InterstitialCount") interstitialCount = e.value;
    if (e.key == "InterstitialReady") ready = e.value;
  }
  EXPECT_EQ(interstitialCount, "0");
  EXPECT_EQ(ready, "true");  // requested again right after the close
  store.Close();

  // Three visits reported: opened (timed) and left with their play time.
  std::vector<std::string> opened, left;
  for (const auto& e : Events(work / "data" / "analytics.jsonl")) {
    if (e["event"] == "Game_selection") opened.push_back(e["params"]["Game_Opened"]);
    if (e["params"].contains("Session_time")) left.push_back(e["event"]);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"BubbleWrap", "NeonMaze", "PenClicker"}));
  ASSERT_FALSE(opened.empty());
  const auto all = Events(work / "data" / "analytics.jsonl");
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().dump(), R"({"event":"Settings","params":{"BG_music":"Off"},"timed":false})");  // on quitting
  EXPECT_EQ(opened.front(), "BubbleWrap");
  for (const char* game : {"NeonMaze", "PenClicker"})
    EXPECT_NE(std::find(opened.begin(), opened.end(), game), opened.end()) << game;
  std::filesystem::remove_all(work);
}

}  // namespace
