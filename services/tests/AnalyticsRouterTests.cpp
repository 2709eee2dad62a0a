// The analytics router and its sender: the event vocabulary as it reaches the local
// log, driven through the shell's own handlers (game button, scene-loaded hook, reset
// and context-action hooks, back action, setting toggles) on small scenes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/JsonLinesAnalyticsClient.h"
#include "engine/storage/SettingsStore.h"
#include "services/FlurryManager.h"
#include "services/InitFlurry.h"
#include "shell/AppSettings.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"

namespace {

// The selection screen cut down to what the router needs. Each game button's object has the name
// of the scene it opens, which OpenGame relies on. Both analytics components sit on one object, so
// a reloaded copy is removed as a pair.
const char* kSelection = R"({"objects": [
  {"name": "Analytics", "components": [{"type": "InitFlurry"}, {"type": "FlurryManager"}]},
  {"name": "GameManager", "components": [{"type": "GameManager"}]},
  {"name": "Slime_Scene_1", "components": [{"type": "ButtonClickScript", "action": "onGameBtnClick"}]},
  {"name": "PaintBall_Scene_1", "components": [{"type": "ButtonClickScript", "action": "onGameBtnClick"}]},
  {"name": "PenClicker_Scene_1", "components": [{"type": "ButtonClickScript", "action": "onGameBtnClick"}]}
]})";

// One layout is written under all three game scene names; the router tells the games apart by
// gameName, not by what the scene contains.
const char* kGame = R"({"objects": [
  {"name": "resetBtn", "components": [{"type": "ButtonClickScript", "action": "ResetBtnClick"}]},
  {"name": "abstractBtn", "components": [{"type": "ButtonClickScript", "action": "AbstractBtnClick"}]},
  {"name": "backBtn", "components": [{"type": "ButtonClickScript", "action": "onBackBtnClick"}]},
  {"name": "vibrateBtn", "components": [{"type": "ButtonClickScript", "action": "onVibrateBtnClicked"}]}
]})";

class Router : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs from sharing an event file.
    dir = std::filesystem::temp_directory_path() / ("calmora-router-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Main_SelectionScreen.json") << kSelection;
    for (const char* s : {"Slime_Scene_1", "PaintBall_Scene_1", "PenClicker_Scene_1"})
      std::ofstream(dir / "scenes" / (std::string(s) + ".json")) << kGame;

    store.OpenInMemory();
    GameContsants::UseStore(&store);
    engine::World::SetCurrent(&world);
    ButtonClickScript::ResetForTests();
    client = std::make_unique<engine::services::JsonLinesAnalyticsClient>((dir / "analytics.jsonl").string());
    // Has to be in place before StartApp, because InitFlurry::Start looks up the current client
    // once and does not start one set later.
    engine::services::AnalyticsClient::SetCurrent(client.get());
    world.scenes().SetSceneDir((dir / "scenes").string());
    world.scenes().SetBuildList({"Main_SelectionScreen", "Slime_Scene_1", "PaintBall_Scene_1", "PenClicker_Scene_1"});
  }
  void TearDown() override {
    // The objects go first, while the client, store and world they may use in OnDestroy are still
    // in place. The client is then unregistered before it is freed, so Current() does not point at
    // a deleted object.
    world.DestroyAll();
    engine::services::AnalyticsClient::SetCurrent(nullptr);
    client.reset();
    ButtonClickScript::ResetForTests();
    engine::World::SetCurrent(nullptr);
    GameContsants::UseStore(nullptr);
    std::filesystem::remove_all(dir);
  }

  // Starts the app on the selection screen (the settings as they are stored now).
  void StartApp() {
    // Settings a test wants in the snapshot must be stored before this call, since the router
    // copies them in its Start.
    ASSERT_TRUE(world.scenes().LoadScene("Main_SelectionScreen"));
    Frames(2);
    ASSERT_TRUE(FlurryManager::instance);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.0f / 60);
  }
  // Looks the button up again on each call, because loading a scene replaces the objects of the
  // previous one.
  ButtonClickScript* Button(const char* name) {
    engine::GameObject* g = world.Find(name);
    return g ? g->GetComponent<ButtonClickScript>() : nullptr;
  }
  // A game-button tap, then the frames that load the game scene.
  void OpenGame(const char* scene) {
    // A failed ASSERT in a helper ends the helper, not the test that called it.
    ASSERT_NE(Button(scene), nullptr) << scene;
    Button(scene)->Tap();
    ASSERT_TRUE(world.scenes().LoadScene(scene));
    Frames(2);
  }
  void Back() { Button("backBtn")->Tap(); }
  FlurryManager& router() { return *FlurryManager::instance.get(); }

  // Every event line written so far, as "event param=value ..." with "(timed)".
  std::vector<std::string> Events() {
    // The file is read from the beginning on each call, so tests can check events halfway through
    // while the client is still open.
    std::ifstream in(dir / "analytics.jsonl");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      std::string e = j["event"].get<std::string>();
      // A report of two resets in Slime becomes "Slime Reset_tapped=2"; an event without
      // parameters is just its name.
      for (auto& [k, v] : j["params"].items()) e += " " + k + "=" + v.get<std::string>();
      if (j["timed"].get<bool>()) e += " (timed)";
      out.push_back(e);
    }
    return out;
  }
  std::vector<std::string> EventsSince(size_t from) {
    auto all = Events();
    // The clamp gives an empty list when from lies past the end, instead of an invalid iterator.
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }

  std::filesystem::path dir;
  engine::SettingsStore store;
  engine::World world;
  std::unique_ptr<engine::services::JsonLinesAnalyticsClient> client;
};

TEST_F(Router, StartConfiguresTheClientAndTakesTheSnapshot) {
  // Values that differ from the members' initial 0 and empty text, so the snapshot checks below
  // cannot pass unless Start has really read the store.
  GameContsants::SetMusic(1);
  GameContsants::SetMute(1);
  GameContsants::SetConsent("nonPersonalized");
  engine::LogClearRecent();
  StartApp();
  EXPECT_TRUE(client->started());
  EXPECT_TRUE(client->config().crashReporting);
  EXPECT_TRUE(client->config().logging);
  EXPECT_EQ(client->config().logLevel, engine::services::AnalyticsLogLevel::Verbose);
  const std::string log = engine::LogRecent();
  EXPECT_NE(log.find("AgentVersion: calmora-local-1"), std::string::npos) << log;
  EXPECT_NE(log.find("ReleaseVersion: 1.0.0"), std::string::npos);
  EXPECT_EQ(log.find(AppSettings::Current().analyticsKey), std::string::npos);  // never logged
  EXPECT_EQ(InitFlurry::instance->FLURRY_API_KEY, AppSettings::Current().analyticsKey);
  EXPECT_EQ(router().settingsMusic, 1);
  EXPECT_EQ(router().settingsSound, 1);
  EXPECT_EQ(router().gdprConsent, "nonPersonalized");
  ASSERT_EQ(AnalyticsRouterBase::instance.get(), &router());

  // A reload of the first scene brings copies that remove themselves.
  auto* first = InitFlurry::instance.get();
  // The first pair survives the load, so the copies find the instance taken and destroy their
  // object.
  ASSERT_TRUE(world.scenes().LoadScene("Main_SelectionScreen"));
  // The copies are gone only after frames have run, so the counts are taken afterwards.
  Frames(2);
  EXPECT_EQ(InitFlurry::instance.get(), first);
  EXPECT_EQ(world.FindObjectsOfType<FlurryManager>().size(), 1u);
  EXPECT_EQ(world.FindObjectsOfType<InitFlurry>().size(), 1u);
}

TEST_F(Router, TheSettingsReportIsSentOncePerChangeAgainstTheStartSnapshot) {
  StartApp();
  // Stays valid for the whole test, as no other scene is loaded.
  ButtonClickScript* sel = Button("Slime_Scene_1");
  // Opening a game with nothing changed sends no "Settings" event.
  router().FireFlurryLog("Settings", "");
  EXPECT_TRUE(Events().empty());

  // Off and on again: equal to the snapshot, no event, but the report is used up.
  sel->onMusicBtnClicked(false);
  sel->onMusicBtnClicked(false);
  router().FireFlurryLog("Settings", "");
  EXPECT_TRUE(Events().empty());
  // A report that sent nothing still counts as sent.
  EXPECT_TRUE(router().isSettingLogFired);

  sel->onMusicBtnClicked(false);  // music off on the selection screen
  router().FireFlurryLog("Settings", "");
  EXPECT_EQ(Events(), (std::vector<std::string>{"Settings BG_music=Off"}));
  // Music still differs from the snapshot, but the report has been used since the last toggle.
  router().FireFlurryLog("Settings", "");  // a second tap without changes
  EXPECT_EQ(Events().size(), 1u);

  // Consent and sound on the selection screen: each report compares with the start.
  sel->onConsentClicked("nonPersonalized");
  sel->onMuteBtnClicked(false);
  router().FireFlurryLog("Settings", "whatever");  // the parameter is not looked at
  // Music is sent a second time because each report compares with the values at start, not with
  // the last report. The order is the one in SettingsReport: music, sound, consent.
  EXPECT_EQ(EventsSince(1), (std::vector<std::string>{"Settings BG_music=Off", "Settings Sfx=Off",
                                                      "Settings I_button=nonPersonalized"}));
}

TEST_F(Router, TheSlimeVisitReportsItsCountsAndSessionTime) {
  StartApp();
  OpenGame("Slime_Scene_1");
  EXPECT_EQ(router().gameName, "Slime");
  // Opening the game sends the sound state under the game's name, then the timed selection event.
  // There is no "Settings" event because nothing has changed since the start.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Slime Sfx=On", "Game_selection Game_Opened=Slime (timed)"}));
  int resets = 0, changes = 0;
  // Own counters show that a tap reaches the game's hook as well as the router's count.
  ButtonClickScript::SetOnResetButtonClick([&] { ++resets; });
  ButtonClickScript::SetOnAbstractButtonClick([&] { ++changes; });
  Button("resetBtn")->Tap();
  Button("resetBtn")->Tap();
  for (int i = 0; i < 3; ++i) Button("abstractBtn")->Tap();
  Button("vibrateBtn")->Tap();  // sends nothing
  ASSERT_EQ(resets, 2);
  ASSERT_EQ(changes, 3);
  // 180 frames of 1/60 second make the three seconds.
  Frames(180);  // three more seconds in the game
  // Taken after the taps, so the three events below all come from leaving.
  const size_t before = Events().size();
  Back();
  auto events = EventsSince(before);
  // Has to be an ASSERT: the checks below index the list.
  ASSERT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
  EXPECT_EQ(events[0], "Slime Reset_tapped=2");
  EXPECT_EQ(events[1], "Slime Slime_colour_used=3");
  // A search limited to position 0 is a test for the prefix.
  ASSERT_EQ(events[2].rfind("Slime Session_time=", 0), 0u) << events[2];
  const float seconds = std::stof(events[2].substr(std::string("Slime Session_time=").size()));
  // Time is added in one-second waits, so the total depends on where the taps fall between them;
  // the range allows for that.
  EXPECT_GT(seconds, 1.5f);  // about three seconds of play, a second behind
  EXPECT_LT(seconds, 3.5f);
  EXPECT_EQ(router().resetCount, 0);
  EXPECT_EQ(router().changeCount, 0);
  EXPECT_EQ(router().timer, 0.0f);
  // The one-second waits already under way still add their time after leaving.
  Frames(2);
  EXPECT_GT(router().timer, 0.0f);
}

// Each row sets the counters directly, so games without a scene here can be covered. PaintBall has
// 4 changes and 5 random colours and reports only the 5; PaperShredder has 1 and 7 and reports
// only the 1. Counts of zero send nothing, as the last row shows.
TEST_F(Router, TheCounterReportByGame) {
  struct Case {
    const char* game;
    int resets, changes, randomColours;
    std::vector<std::string> expected;
  } cases[] = {
      {"Slime", 0, 3, 0, {"Slime Slime_colour_used=3"}},
      {"GrassMowing", 1, 2, 0, {"GrassMowing Reset_tapped=1", "GrassMowing Camera_view_changed=2"}},
      {"PaintBall", 0, 4, 5, {"PaintBall Random_Color_Toggled=5"}},
      {"PaperShredder", 2, 1, 7, {"PaperShredder Reset_tapped=2", "PaperShredder Image_selected=1"}},
      {"PenClicker", 0, 4, 0, {}},  // not in the table: the count is only cleared
      {"BubbleWrap", 3, 0, 0, {"BubbleWrap Reset_tapped=3"}},
      {"Slime", 0, 0, 0, {}},
  };
  StartApp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    const size_t before = Events().size();
    router().gameName = c.game;
    router().resetCount = c.resets;
    router().changeCount = c.changes;
    router().randomColorCount = c.randomColours;
    router().FireFlurryLog("GameUI", "OtherButtons");
    EXPECT_EQ(EventsSince(before), c.expected);
    // All three are cleared, including the counter that the game's rules leave out of the report.
    EXPECT_EQ(router().resetCount, 0);
    EXPECT_EQ(router().changeCount, 0);
    EXPECT_EQ(router().randomColorCount, 0);
  }
}

TEST_F(Router, QuittingFromAGameSendsTheSettingsThenTheCounterReport) {
  StartApp();
  OpenGame("PaintBall_Scene_1");
  router().randomColorCount = 5;  // the paint ball's random-colour toggle, five times
  // The game-button tap used the settings report up; a toggle in the game frees it.
  Button("backBtn")->onMusicBtnClicked(false);
  const size_t before = Events().size();
  world.CallApplicationQuit();
  // Settings come first because OnApplicationQuit fires that report before the counter report.
  EXPECT_EQ(EventsSince(before),
            (std::vector<std::string>{"Settings BG_music=Off", "PaintBall Random_Color_Toggled=5"}));
}

TEST_F(Router, OtherNotificationsAndTheRateEvent) {
  StartApp();
  const size_t before = Events().size();
  router().FireFlurryLog("RateUs", "");  // not rated: nothing
  GameContsants::SetRated("Rated");
  router().FireFlurryLog("RateUs", "");
  router().FireFlurryLog("GameUI", "Vibrate");
  router().FireFlurryLog("GameUI", "Anything");
  router().FireFlurryLog("Unknown", "x");
  // Before a game has been opened the events named after it are not sent.
  router().FireFlurryLog("GameUI", "Mute");
  // Sends nothing without a game, though the timer is still set to zero.
  router().FireFlurryLog("BackButton", "");
  // Seven notifications leave one event, from the "RateUs" sent after the rating was stored.
  EXPECT_EQ(EventsSince(before), (std::vector<std::string>{"RateUsTapped"}));

  router().gameName = "Dice";
  GameContsants::SetMute(1);
  router().FireFlurryLog("GameUI", "Mute");
  // 12.5 is exact as a float and no frame runs before the report, so the text can be compared
  // exactly.
  router().timer = 12.5f;
  router().FireFlurryLog("BackButton", "");
  // The added one skips the RateUsTapped event checked above.
  EXPECT_EQ(EventsSince(before + 1), (std::vector<std::string>{"Dice Sfx=Off", "Dice Session_time=12.5"}));
}

// Spaces are replaced one for one: the two in front give two underscores, and the last one is not
// trimmed. Other white space, such as a tab, stays.
TEST_F(Router, SpacesBecomeUnderscoresInNamesParametersAndValues) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Game selection", "Game_selection"},
               {"BG music", "BG_music"},
               {"Slime", "Slime"},
               {"", ""},
               {"  a  b ", "__a__b_"},
               {"tab\tstays", "tab\tstays"}};
  for (const Case& c : cases) EXPECT_EQ(InitFlurry::ReplaceSpace(c.in), c.out);

  StartApp();
  const size_t before = Events().size();
  InitFlurry::LogFlurry("Game selection", "Game Opened", "Neon Maze", true);
  InitFlurry::LogFlurryWithoutParam("Rate Us Tapped");
  EXPECT_EQ(EventsSince(before),
            (std::vector<std::string>{"Game_selection Game_Opened=Neon_Maze (timed)", "Rate_Us_Tapped"}));
}

TEST(FlurryManagerText, SessionTimeIsTheFloatsDefaultDecimalForm) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {{0.0f, "0"},
               {12.5f, "12.5"},
               {3.0f, "3"},
               {1.0f / 3.0f, "0.3333333"},
               {61.016666f, "61.01667"},
               {1234567.9f, "1234568"}};
  for (const Case& c : cases) EXPECT_EQ(FlurryManager::SessionTimeText(c.seconds), c.text) << c.seconds;
  EXPECT_STREQ(FlurryManager::OnOff(0), "On");
  EXPECT_STREQ(FlurryManager::OnOff(1), "Off");
  // Any value other than 0 counts as off, negative ones included.
  EXPECT_STREQ(FlurryManager::OnOff(-3), "Off");
}

}  // namespace
