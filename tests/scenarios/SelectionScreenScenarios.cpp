// The first scene as a user meets it: the agreement gate, the back key on the selection
// screen, the settings panel, and the music and sound-effect toggles in each kind of scene.
#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/core/Log.h"
#include "shell/AppSettings.h"
#include "selection/ReadXml.h"
#include "selection/SelectionScreenPlacing.h"
#include "shell/GameContsants.h"
#include "shell/GameManager.h"
#include "shell/UI_Btn_Manager.h"
#include "tests/scenarios/ScenarioFixture.h"

namespace {

bool Interactable(engine::GameObject* g) {
  auto* b = g ? g->GetComponent<engine::ui::Button>() : nullptr;
  return b && b->interactable();
}
std::string SpriteOf(engine::GameObject* g) {
  auto* i = g ? g->GetComponent<engine::ui::Image>() : nullptr;
  return i ? i->sprite().name : "<no image>";
}

constexpr const char* kAgree = "Overlay/AgreementPopUp/Card/agreeCheckBox";
constexpr const char* kContinue = "Overlay/AgreementPopUp/Card/continueBtn";
constexpr const char* kPopups[] = {"Overlay/AgreementPopUp", "Overlay/ExitPopUp",     "Overlay/RateUsPopUp",
                                   "Overlay/ConsentPopUp",   "Overlay/LoadingScreen", "Overlay/UI_Btns",
                                   "Overlay/settingMenu"};

using FirstScene = AppScenario;

// This program links every module and toy the app does: no two classes share a type name.
TEST(AppModules, EveryComponentTypeNameHasOneClass) {
  std::string clashes;
  for (const std::string& e : engine::ComponentRegistrationErrors()) clashes += e + "\n";
  EXPECT_TRUE(clashes.empty()) << clashes;
  // The shell's and each toy's classes are all in (the check above sees what is linked).
  for (const char* type : {"GameManager", "SelectionScreenPlacing", "BubbleManager", "PenManager", "NeonMaze::Sound"})
    EXPECT_NE(engine::CreateComponent(type), nullptr) << type;
}

TEST_F(FirstScene, AgreementGateKeepsGamesClosedUntilAgreedAndContinued) {
  Launch();
  Wait(1.0f);
  ASSERT_TRUE(Active("Overlay/AgreementPopUp"));
  EXPECT_EQ(GameContsants::GetAgreed(), "notAgreed");
  EXPECT_EQ(SpriteOf(Find(kAgree)), "unchecked");
  EXPECT_FALSE(Interactable(Find(kContinue)));
  EXPECT_FALSE(Find(kContinue)->children()[1]->activeSelf());
  EXPECT_TRUE(Find(kList)->children().empty()) << "no game button before the terms are accepted";

  // Continue cannot be tapped while the box is empty.
  Tap(kContinue);
  EXPECT_TRUE(Active("Overlay/AgreementPopUp"));

  // The box toggles the stored agreement and the continue button each time.
  const struct {
    const char* stored;
    const char* sprite;
    bool canContinue;
  } taps[] = {{"Agreed", "checked", true}, {"notAgreed", "unchecked", false}, {"Agreed", "checked", true}};
  for (const auto& t : taps) {
    Tap(kAgree);
    EXPECT_EQ(GameContsants::GetAgreed(), t.stored);
    EXPECT_EQ(SpriteOf(Find(kAgree)), t.sprite);
    EXPECT_EQ(Interactable(Find(kContinue)), t.canContinue);
    EXPECT_EQ(Find(kContinue)->children()[1]->activeSelf(), t.canContinue);
  }
  EXPECT_TRUE(Find(kList)->children().empty()) << "agreeing alone builds nothing; continue does";

  Tap(kContinue);
  EXPECT_FALSE(Active("Overlay/AgreementPopUp"));
  Wait(5.0f);
  const size_t entries = ReadXml::lists().size();
  ASSERT_GT(entries, 0u);
  EXPECT_EQ(SelectionScreenPlacing::instance->placed().size(), entries);
  EXPECT_TRUE(Active(std::string(kList) + "/BubbleWrap_Scene_1"));
  EXPECT_TRUE(GameManager::instance->isOpened);
  EXPECT_FALSE(Active("SelectionCanvas/colliderScrolling")) << "the opening has ended";
  EXPECT_DOUBLE_EQ(engine::ui::RectTransform::Require(Find(kList))->anchoredPosition().x, 0.0);
}

TEST_F(FirstScene, BackKeyOnTheSelectionScreenShowsOnlyTheExitPopup) {
  Launch();
  AgreeAndContinue();
  engine::AudioSource* click = GameManager::instance->clickSound.get();
  ASSERT_NE(click, nullptr);
  click->Stop();
  Back();
  EXPECT_EQ(world().scenes().activeScene().buildIndex, 0);
  EXPECT_EQ(world().scenes().activeScene().name, "Main_SelectionScreen");
  for (const char* p : kPopups) EXPECT_EQ(Active(p), std::string(p) == "Overlay/ExitPopUp") << p;
  EXPECT_TRUE(click->isPlaying()) << "the back key plays the click sound";
  EXPECT_TRUE(Active("SelectionCanvas")) << "the list stays where it is";

  Tap("Overlay/ExitPopUp/Card/CloseExitWindow");
  EXPECT_FALSE(Active("Overlay/ExitPopUp"));
  EXPECT_FALSE(world().quitRequested());

  Back();
  ASSERT_TRUE(Active("Overlay/ExitPopUp"));
  Tap("Overlay/ExitPopUp/Card/ExitGame");
  EXPECT_TRUE(world().quitRequested());
}

TEST_F(FirstScene, SettingsPanelOpensOnceAndClosesFromTheBackdrop) {
  Launch();
  AgreeAndContinue();
  UI_Btn_Manager* ui = UI_Btn_Manager::Instance.get();
  ASSERT_NE(ui, nullptr);
  auto panelY = [&] { return ui->settingPanel->localPosition().y; };
  const float closedY = ui->settingPanelOff_Target->localPosition().y;
  const float openY = ui->settingPanelOn_Target->localPosition().y;
  EXPECT_NEAR(panelY(), closedY, 0.5f);

  Tap("SelectionCanvas/settingBtn");
  Wait(0.1f);
  EXPECT_TRUE(Active("Overlay/settingMenu"));
  EXPECT_FALSE(Interactable(Find("SelectionCanvas/settingBtn"))) << "the icon is locked while it turns";
  // A second tap during the opening is not accepted: the panel still opens.
  engine::Vec2 gear(0.0f);
  ASSERT_TRUE(CentreOf("SelectionCanvas/settingBtn", gear));
  TapAt(gear);
  Wait(1.0f);
  EXPECT_TRUE(Active("Overlay/settingMenu"));
  EXPECT_NEAR(panelY(), openY, 0.5f);
  EXPECT_NEAR(ui->settingIcon->transform().localEulerAngles().z, 90.0f, 0.5f);
  EXPECT_TRUE(Interactable(Find("Overlay/settingMenu")));

  // The open panel leaves the header's buttons in view, and a tap on the dimmed
  // backdrop beside the panel closes it.
  engine::ui::Rect panel = ui->settingPanel->ScreenRect();
  engine::ui::Rect gearRect = engine::ui::RectTransform::Require(Find("SelectionCanvas/settingBtn"))->ScreenRect();
  EXPECT_LE(panel.y + panel.height, gearRect.y) << "the panel covers the settings button";
  engine::Vec2 backdrop(panel.x + panel.width * 0.5f, panel.y * 0.5f);
  ASSERT_FALSE(ui->settingPanel->ContainsScreenPoint(backdrop));
  TapAt(backdrop);
  Wait(1.0f);
  EXPECT_FALSE(Active("Overlay/settingMenu"));
  EXPECT_NEAR(panelY(), closedY, 0.5f);
  EXPECT_NEAR(ui->settingIcon->transform().localEulerAngles().z, 0.0f, 0.5f);
  EXPECT_TRUE(Interactable(Find("SelectionCanvas/settingBtn")));
}

class SoundScenario : public AppScenario {
 protected:
  void Open(const std::string& scene) {
    OpenGame(scene);
    ASSERT_EQ(world().scenes().activeScene().name, scene);
  }
  void Leave() {
    LeaveGame();
    ASSERT_EQ(world().scenes().activeScene().buildIndex, 0);
  }
  void OpenSettings() {
    Tap("SelectionCanvas/settingBtn");
    Wait(1.0f);
  }
  // A tap on the dimmed backdrop below the open panel.
  void CloseSettings() {
    engine::ui::Rect panel = UI_Btn_Manager::Instance->settingPanel->ScreenRect();
    TapAt(engine::Vec2(panel.x + panel.width * 0.5f, panel.y * 0.5f));
    Wait(1.0f);
  }
  bool MusicPlaying() {
    engine::GameObject* m = GameManager::instance->bgMusic.get();
    return m && m->activeInHierarchy();
  }
  bool ClickEnabled() { return GameManager::instance->clickSound->enabled(); }
};

TEST_F(SoundScenario, MusicToggleActsAtOnceOnTheSelectionScreenAndOnlyStoresInAGame) {
  Launch();
  AgreeAndContinue();
  EXPECT_TRUE(MusicPlaying());
  OpenSettings();
  Tap("Overlay/settingPanel/settingMusicImage");
  EXPECT_EQ(GameContsants::GetMusic(), 1);
  EXPECT_FALSE(MusicPlaying()) << "music off on the selection screen stops it at once";
  EXPECT_EQ(SpriteOf(Find("Overlay/settingPanel/settingMusicImage")), "shell_music_off");
  Tap("Overlay/settingPanel/settingMusicImage");
  EXPECT_EQ(GameContsants::GetMusic(), 0);
  EXPECT_TRUE(MusicPlaying());
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
  CloseSettings();

  Open("BubbleWrap_Scene_1");
  EXPECT_FALSE(MusicPlaying()) << "no background music inside a game";
  GameManager::instance->isMusic = true;  // as the settings panel would leave it
  ButtonClickScript::onMusicBtnClicked(true);
  EXPECT_FALSE(MusicPlaying());
  GameManager::instance->isMusic = false;
  ButtonClickScript::onMusicBtnClicked(true);
  EXPECT_FALSE(MusicPlaying()) << "applying music in a game does not start it";
  Leave();
  EXPECT_TRUE(MusicPlaying()) << "back on the selection screen the stored music plays";
}

TEST_F(SoundScenario, MuteSilencesTheClickOnTheSelectionScreenAndTheSceneFromBuildIndexTwo) {
  Launch();
  AgreeAndContinue();
  OpenSettings();
  Tap("Overlay/settingPanel/settingMuteImage");
  EXPECT_EQ(GameContsants::GetMute(), 1);
  EXPECT_FALSE(ClickEnabled());
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f) << "only the click goes quiet on the selection screen";
  EXPECT_TRUE(MusicPlaying());
  EXPECT_EQ(SpriteOf(Find("Overlay/UI_Btns/muteImage")), "shell_sound_off");
  CloseSettings();

  // Find one game at build index 1 and one further down the build list.
  const engine::SceneManager& scenes = world().scenes();
  std::string first, later;
  for (const std::string& name : ReadXml::lists().SceneNameList) {
    int index = scenes.BuildIndexOf(name);
    if (index == 1 && first.empty()) first = name;
    if (index >= 2 && later.empty()) later = name;
  }
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(later.empty());

  Open(first);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f) << first << " keeps its sound while muted";
  EXPECT_FALSE(ClickEnabled());
  EXPECT_TRUE(Interactable(Find("Overlay/UI_Btns/muteImage")));
  Leave();

  Open(later);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f) << later << " is silenced while muted";
  // Unmuting from the overlay inside the game brings the sound back.
  Tap("Overlay/UI_Btns/muteImage");
  EXPECT_EQ(GameContsants::GetMute(), 0);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
  EXPECT_TRUE(ClickEnabled());
  EXPECT_EQ(SpriteOf(Find("Overlay/UI_Btns/muteImage")), "shell_sound_on");
  Leave();
}

TEST_F(SoundScenario, AGameButtonOpensItsToyWithTheOverlayOfItsEntryAndBackReturns) {
  Launch();
  AgreeAndContinue();
  OpenGame("BubbleWrap_Scene_1");
  ASSERT_EQ(world().scenes().activeScene().name, "BubbleWrap_Scene_1");
  EXPECT_FALSE(Active("SelectionCanvas"));
  EXPECT_FALSE(Active("Overlay/LoadingScreen"));
  EXPECT_TRUE(Active("Overlay/UI_Btns"));
  EXPECT_TRUE(GameManager::instance->startPlaying);
  EXPECT_TRUE(Interactable(Find("Overlay/UI_Btns/resetBtn")));       // ResetBtn="true"
  EXPECT_FALSE(Active("Overlay/UI_Btns/abstractBtn"));               // AbstBtn="false"
  EXPECT_FALSE(Interactable(Find("Overlay/UI_Btns/vibrateImage")));  // Vibrate="false"
  EXPECT_EQ(GameContsants::GetAdvCount(), 1);
  EXPECT_EQ(GameContsants::GetRateCount(), 1);

  LeaveGame(/*withBackKey=*/true);  // the device back key in a game is the overlay's back button
  EXPECT_EQ(world().scenes().activeScene().name, "Main_SelectionScreen");
  EXPECT_TRUE(Active("SelectionCanvas"));
  EXPECT_FALSE(Active("Overlay/UI_Btns"));
  EXPECT_FALSE(GameManager::instance->startPlaying);
  EXPECT_FALSE(Active("Overlay/AgreementPopUp"));
  EXPECT_EQ(SelectionScreenPlacing::instance->placed().size(), ReadXml::lists().size()) << "buttons are reused";

  // Re-opening the game left last does not advance the counters.
  OpenGame("BubbleWrap_Scene_1");
  EXPECT_EQ(GameContsants::GetAdvCount(), 1);
}

}  // namespace

namespace {

// The more-apps tile: four named squares, each taking taps exactly where it is drawn
// (centre and corners), none overlapping, all inside the tile; the gap between them and
// the tile's own label take none.
TEST_F(FirstScene, TheMoreAppsTileHasFourNamedSquaresThatTakeTapsWhereTheyAreDrawn) {
  Launch(1080, 1920);
  AgreeAndContinue();
  for (int i = 0; i < 4; ++i) {  // scroll to the end of the list
    app_->scripted().Press(engine::Vec2(540, 400));
    app_->Frame(engine::App::kScriptFrame);
    for (int k = 1; k <= 10; ++k) {
      app_->scripted().Move(engine::Vec2(540, 400 + 140 * k));
      app_->Frame(engine::App::kScriptFrame);
    }
    app_->scripted().Release(engine::Vec2(540, 1800));
    app_->Frame(engine::App::kScriptFrame);
  }
  Wait(1.5f);
  const std::string tile = std::string(kList) + "/MoreGames";
  auto rectOf = [&](const std::string& path) {
    engine::Vec4 r(0.0f);
    engine::GameObject* g = Find(path);
    if (g)
      for (engine::EngineSystem* s : world().systems())
        if (s->ScreenRectOf(*g, r)) break;
    return r;
  };
  const engine::Vec4 whole = rectOf(tile);
  ASSERT_GT(whole.z, 100.0f) << "the tile is not shown";
  const AppSettings& settings = AppSettings::Current();
  struct App {
    const char* name;
    const std::string& listing;
  };
  const App apps[] = {{"Tarvo", settings.tarvoListing},
                      {"Pemmel", settings.pemmelListing},
                      {"Zundle", settings.zundleListing},
                      {"Orifa", settings.orifaListing}};
  std::vector<engine::Vec4> squares;
  for (const App& a : apps) {
    SCOPED_TRACE(a.name);
    const std::string path = tile + "/" + a.name;
    ASSERT_TRUE(Active(path));
    engine::GameObject* label = Find(path + "/Label");
    ASSERT_NE(label, nullptr);
    auto* text = label->GetComponent<engine::ui::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), a.name) << "the square says which app it opens";
    auto* image = Find(path)->GetComponent<engine::ui::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_GT(image->color().a, 0.5f) << "the square is drawn";
    const engine::Vec4 r = rectOf(path);
    EXPECT_GT(r.z, whole.z * 0.25f);
    EXPECT_GE(r.x, whole.x);
    EXPECT_LE(r.x + r.z, whole.x + whole.z);
    EXPECT_GE(r.y, whole.y);
    EXPECT_LE(r.y + r.w, whole.y + whole.w);
    for (const engine::Vec4& other : squares)
      EXPECT_FALSE(r.x < other.x + other.z && other.x < r.x + r.z && r.y < other.y + other.w && other.y < r.y + r.w);
    squares.push_back(r);
    const float in = 3.0f;
    for (engine::Vec2 p : {engine::Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f), engine::Vec2(r.x + in, r.y + in),
                           engine::Vec2(r.x + r.z - in, r.y + in), engine::Vec2(r.x + in, r.y + r.w - in),
                           engine::Vec2(r.x + r.z - in, r.y + r.w - in)}) {
      engine::LogClearRecent();
      TapAt(p);
      EXPECT_NE(engine::LogRecent(16).find("Open URL: " + a.listing), std::string::npos)
          << "a tap at " << p.x << ", " << p.y << " opens nothing";
    }
  }
  // Between the squares and on the tile's label: nothing opens.
  const engine::Vec4 tl = squares[0], br = squares[3];
  for (engine::Vec2 p : {engine::Vec2((tl.x + tl.z + squares[1].x) * 0.5f, tl.y + tl.w * 0.5f),
                         engine::Vec2(whole.x + whole.z * 0.5f, br.y - 0.5f * (br.y - whole.y))}) {
    engine::LogClearRecent();
    TapAt(p);
    EXPECT_EQ(engine::LogRecent(16).find("Open URL: "), std::string::npos) << p.x << ", " << p.y;
  }
}

// A link that cannot be opened here (tests never launch a browser) gets a short, calm
// notice above the banner instead of silence; it goes by itself and takes no taps.
TEST_F(FirstScene, ALinkThatCannotBeOpenedShowsABriefNotice) {
  Launch(1080, 1920);
  AgreeAndContinue();
  EXPECT_FALSE(Active("Overlay/Notice"));
  Tap("SelectionCanvas/rateUsBtn");
  Wait(0.3f);
  Tap("Overlay/RateUsPopUp/Card/RateNow");
  ASSERT_TRUE(Active("Overlay/Notice"));
  engine::GameObject* text = Find("Overlay/Notice/Text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetComponent<engine::ui::Text>()->text(), "This link can't be opened here");
  engine::Vec4 r(0.0f);
  for (engine::EngineSystem* s : world().systems())
    if (s->ScreenRectOf(*Find("Overlay/Notice"), r)) break;
  EXPECT_GT(r.y, 163.0f) << "the notice sits above the banner";
  Wait(2.0f);
  EXPECT_TRUE(Active("Overlay/Notice"));
  Wait(1.0f);
  EXPECT_FALSE(Active("Overlay/Notice"));
}

// Small answers a user expects: the agreement's label ticks the box as the box does,
// a "Coming soon" tile says so when tapped, and a second back key closes the exit popup.
TEST_F(FirstScene, TheLabelTicksTheBoxComingSoonAnswersAndBackClosesTheExitPopup) {
  Launch(1080, 1920);
  auto ticked = [&] { return GameContsants::GetAgreed() == "Agreed"; };
  ASSERT_FALSE(ticked());
  Tap("Overlay/AgreementPopUp/Card/AgreeLabel");
  EXPECT_TRUE(ticked()) << "the label ticks the box";
  Tap("Overlay/AgreementPopUp/Card/AgreeLabel");
  EXPECT_FALSE(ticked()) << "and unticks it";
  // Every toy of the real catalogue is live: a placeholder entry is added before the list
  // is built (it is built when the terms are accepted), as a catalogue of a later release
  // would list a toy that is on its way.
  CatalogueLists& lists = ReadXml::lists();
  lists.GameList.push_back("NextToy_Scene_1");
  lists.SceneNameList.push_back("comingSoon");
  lists.SpriteNameList.push_back("Mandala");
  lists.ResetOnList.push_back(false);
  lists.AbstBtnList.push_back(false);
  lists.VibrateBtnList.push_back(false);
  lists.AbstBtnNameList.push_back("none");
  AgreeAndContinue();

  {
    // Down the list to the placeholders (slow drags held still at their end: no glide),
    // until one is wholly in view; the live toys above them decide how far that is.
    engine::Vec4 r(0.0f);
    bool found = false;
    int placeholders = 0;
    for (const auto& placed : SelectionScreenPlacing::instance->placed()) {
      auto* h = placed ? placed->GetComponent<ButtonClickScript>() : nullptr;
      placeholders += h && h->action == "ComingSoonTapped";
    }
    ASSERT_EQ(placeholders, 1) << "the list has the placeholder";
    for (int drag = 0; drag < 8 && !found; ++drag) {
      app_->scripted().Press(engine::Vec2(540, 400));
      app_->Frame(engine::App::kScriptFrame);
      for (int k = 1; k <= 30; ++k) {
        app_->scripted().Move(engine::Vec2(540, 400 + (drag == 0 ? 40 : 20) * k));
        app_->Frame(engine::App::kScriptFrame);
      }
      Wait(0.3f);
      app_->scripted().Release(engine::Vec2(540, drag == 0 ? 1600 : 1000));
      Wait(1.0f);
      for (const auto& placed : SelectionScreenPlacing::instance->placed()) {
        auto* h = placed ? placed->GetComponent<ButtonClickScript>() : nullptr;
        if (found || !h || h->action != "ComingSoonTapped") continue;
        for (engine::EngineSystem* sys : world().systems())
          if (sys->ScreenRectOf(*placed, r)) break;
        found = r.y > 200.0f && r.y + r.w < 1700.0f;
      }
    }
    ASSERT_TRUE(found) << "no placeholder in view";
    EXPECT_FALSE(Active("Overlay/Notice"));
    TapAt(engine::Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f));
    ASSERT_TRUE(Active("Overlay/Notice"));
    EXPECT_EQ(Find("Overlay/Notice/Text")->GetComponent<engine::ui::Text>()->text(),
              "Coming soon: this toy is on its way");
    EXPECT_EQ(world().scenes().activeScene().name, "Main_SelectionScreen");
  }

  Back();
  EXPECT_TRUE(Active("Overlay/ExitPopUp"));
  Back();
  EXPECT_FALSE(Active("Overlay/ExitPopUp")) << "the back key closes the exit popup it opened";
  EXPECT_FALSE(world().quitRequested());
}

// The vibrate toggle draws the stored state: the crossed-out icon while vibration is off,
// the plain one while it is on, on every tap and whenever a game configures the overlay,
// also in a game where the toggle is greyed.
TEST_F(SoundScenario, VibrateIconShowsTheStoredState) {
  constexpr const char* kVibrate = "Overlay/UI_Btns/vibrateImage";
  Launch();
  AgreeAndContinue();
  Open("PenClicker_Scene_1");  // a game whose toggle works
  ASSERT_TRUE(Interactable(Find(kVibrate)));
  EXPECT_EQ(SpriteOf(Find(kVibrate)), "shell_vibrate_off") << "vibration is off on a fresh start";
  struct Step {
    int stored;
    const char* sprite;
  } steps[] = {{1, "shell_vibrate"}, {0, "shell_vibrate_off"}, {1, "shell_vibrate"}};
  for (const Step& s : steps) {
    Tap(kVibrate);
    EXPECT_EQ(GameContsants::GetVibration(), s.stored);
    EXPECT_EQ(SpriteOf(Find(kVibrate)), s.sprite) << "after the tap that stored " << s.stored;
  }
  Leave();
  Open("BubbleWrap_Scene_1");  // greyed here, still showing that vibration is on
  EXPECT_FALSE(Interactable(Find(kVibrate)));
  EXPECT_EQ(SpriteOf(Find(kVibrate)), "shell_vibrate");
  Leave();
  GameContsants::SetVibration(0);
  Open("PenClicker_Scene_1");
  EXPECT_EQ(SpriteOf(Find(kVibrate)), "shell_vibrate_off");
}

}  // namespace
