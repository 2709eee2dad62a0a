// The app controller's pacing, the agreement gate and the sound settings per scene,
// on a small overlay scene built from text (no window, no drawing).
#include <gtest/gtest.h>

#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/ShellServices.h"
#include "shell/UI_Btn_Manager.h"
#include "shell/tests/ShellTestSupport.h"
#include "engine/ui/Button.h"

namespace {

// A missing object counts as not showing. Only the object's own switch is read, so an inactive
// parent makes no difference.
bool Showing(const engine::Ref<engine::GameObject>& g) { return g && g->activeSelf(); }

// "@" gives the path of an object in this scene, and "#" after it picks a component on that
// object. The popups start inactive, so one that shows was switched on by the code under test. The
// order of the children of continueBtn matters, because the agreement test reaches "continue" as
// child 1.
const char* kOverlay = R"({"objects": [
  {"name": "Overlay", "components": [{"type": "UI_Btn_Manager",
     "UI_Btns": "@Overlay/UI_Btns", "ExitPopUp": "@Overlay/ExitPopUp", "RateUsPopUp": "@Overlay/RateUsPopUp",
     "AgreementPopUp": "@Overlay/AgreementPopUp", "backBtn": "@Overlay/UI_Btns/backBtn",
     "agreementCheckBox": "@Overlay/AgreementPopUp/agreeCheckBox#Image",
     "continueBtn": "@Overlay/AgreementPopUp/continueBtn",
     "settingCheckSprite": ["sprite:checked", "sprite:unchecked"]}],
   "children": [
     {"name": "UI_Btns", "active": false, "children": [
        {"name": "backBtn", "components": [{"type": "Button"}, {"type": "ButtonClickScript", "action": "onBackBtnClick"}]}]},
     {"name": "ExitPopUp", "active": false},
     {"name": "RateUsPopUp", "active": false},
     {"name": "AgreementPopUp", "active": false, "children": [
        {"name": "agreeCheckBox", "components": [{"type": "Image"}, {"type": "Button"},
                                                  {"type": "ButtonClickScript", "action": "agreementButtonClicked", "value": "agreeCheckBox"}]},
        {"name": "continueBtn", "components": [{"type": "Image"}, {"type": "Button"}],
         "children": [{"name": "Off"}, {"name": "continue"}]}]}]},
  {"name": "GameManager", "components": [{"type": "GameManager", "clickSound": "@GameManager/Click#AudioSource"}],
   "children": [{"name": "Click", "components": [{"type": "AudioSource", "playOnAwake": false}]}]}
]})";

// Runs the overlay scene in a world of its own on an in-memory store. The hooks in
// ButtonClickScript and ShellAds are static and outlive a test, so they are put back on the way
// out. A test sets its stored values, calls Load, then works through gm(), ui() and back(), which
// need a loaded scene because they dereference its instances.
class ShellScene : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    engine::World::SetCurrent(&world);
    // The position in this list is the build index that the tests pass to Load: 0 for the
    // selection screen, 1 and 2 for the two games.
    world.scenes().SetBuildList({"Main_SelectionScreen", "Game_Scene_1", "Other_Scene_1"});
    ButtonClickScript::ResetForTests();
    // The hook captures this fixture, so TearDown has to clear it before the fixture is gone.
    ShellAds::showInterstitial = [this] { ++interstitialsShown; };
  }
  void TearDown() override {
    ShellAds::showInterstitial = nullptr;
    ButtonClickScript::ResetForTests();
    // The objects go while the world is still current and the store still attached, so whatever
    // they do on destruction finds both.
    world.DestroyAll();
    engine::World::SetCurrent(nullptr);
    StoreFixture::TearDown();
  }
  void Load(const char* scene, int buildIndex) {
    ASSERT_TRUE(world.scenes().LoadSceneFromText(scene, kOverlay, buildIndex));
    // One frame runs before the caller looks at anything, as the tests check popups and instances
    // straight after Load.
    world.Frame(1.0f / 60);
  }
  GameManager& gm() { return *GameManager::instance.get(); }
  UI_Btn_Manager& ui() { return *UI_Btn_Manager::Instance.get(); }
  ButtonClickScript& back() { return *ui().backBtn->GetComponent<ButtonClickScript>(); }
  // The ad count comes first and the rate count second, and the expected pairs below follow that
  // order.
  std::pair<int, int> Counters() { return {GameContsants::GetAdvCount(), GameContsants::GetRateCount()}; }

  engine::World world;
  int interstitialsShown = 0;
};

// Opening a different game and going back, six times from a fresh install.
TEST_F(ShellScene, SixVisitsGiveTheCounterCycleWithAndWithoutAnInterstitial) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "interstitial ready" : "no interstitial");
    // Emptying the store makes each pass a fresh install, so both start counting from zero.
    store.DeleteAll();
    Load("Game_Scene_1", 1);
    GameContsants::SetInterstitialLoaded(ready ? "true" : "false");
    interstitialsShown = 0;
    struct Step {
      std::pair<int, int> afterOpen, afterBack;
      bool adAsked;
    } steps[] = {
        {{1, 1}, {1, 1}, false}, {{2, 2}, {2, 2}, false}, {{3, 3}, {0, 3}, true},
        {{1, 4}, {1, 4}, false}, {{2, 5}, {2, 5}, false}, {{3, 0}, {0, 0}, true},
    };
    int expectedAds = 0;
    // Opening adds one to both counts. The rate count goes 1 to 5 and then wraps to 0 on the sixth
    // visit. Going back with the ad count at 3 sets it to 0 and leaves the rate count alone: the
    // third visit goes from {2, 2} to {3, 3} on opening and to {0, 3} on going back.
    for (const Step& s : steps) {
      gm().IncreaseCount();
      EXPECT_EQ(Counters(), s.afterOpen);
      back().onBackBtnClick();
      EXPECT_EQ(Counters(), s.afterBack);
      // The counters follow the same table in both passes. Without a ready interstitial the ad
      // count is still used up at 3, but the hook is not called.
      if (s.adAsked && ready) ++expectedAds;
      EXPECT_EQ(interstitialsShown, expectedAds);
      EXPECT_FALSE(Showing(ui().RateUsPopUp));  // R is never 4 while A is 3 in this cycle
      if (s.adAsked && ready) gm().AdClosed();  // the ad controller reports the ad closed
    }
    // The second pass loads the scene again, so its popups and flags do not carry over from the
    // first.
    world.DestroyAll();
  }
}

TEST_F(ShellScene, ABackPressAtThreeWithoutAnAdStaysAndTheNextOneNavigates) {
  Load("Game_Scene_1", 1);
  GameContsants::SetAdvCount(3);
  GameContsants::SetRateCount(4);
  GameContsants::SetInterstitialLoaded("false");
  // Both counts are due here, 3 and 4, and this one press sets both to 0 without starting a load.
  // The next press finds nothing due and navigates.
  back().onBackBtnClick();
  EXPECT_EQ(Counters(), (std::pair{0, 0}));
  EXPECT_FALSE(world.scenes().loadPending());
  back().onBackBtnClick();
  EXPECT_TRUE(world.scenes().loadPending());  // the selection screen is on its way
}

TEST_F(ShellScene, RateUsComesUpAtFourAndBlocksTheBackAction) {
  Load("Game_Scene_1", 1);
  GameContsants::SetAdvCount(3);
  GameContsants::SetRateCount(4);
  GameContsants::SetAdvCount(2);
  GameContsants::SetRated("NotRated");
  // With the ad count at 2 no ad is due, so the rate count of 4 decides. It goes back to 0 while
  // the ad count keeps its 2.
  gm().DisplayAdOrRateUs();
  EXPECT_TRUE(Showing(ui().RateUsPopUp));
  EXPECT_TRUE(gm().gameNotFocus);
  EXPECT_EQ(Counters(), (std::pair{2, 0}));
  back().onBackBtnClick();  // ignored while the popup shows
  EXPECT_FALSE(world.scenes().loadPending());
}

TEST_F(ShellScene, FirstStartShowsTheAgreementGateAndTheCheckBoxToggles) {
  Load("Main_SelectionScreen", 0);
  // The store holds no agreement at this point, which is what brings the popup up on the selection
  // screen.
  ASSERT_TRUE(Showing(ui().AgreementPopUp));
  engine::GameObject* cont = ui().continueBtn.get();
  auto* contButton = cont->GetComponent<engine::ui::Button>();
  EXPECT_FALSE(contButton->interactable());
  EXPECT_EQ(ui().agreementCheckBox->sprite().name, "unchecked");
  auto* box = ui().agreementCheckBox->gameObject()->GetComponent<ButtonClickScript>();
  // The stored value, the button and its "continue" child have to change together. The second tap
  // checks that all of them go back.
  box->Tap();
  EXPECT_EQ(GameContsants::GetAgreed(), "Agreed");
  EXPECT_TRUE(contButton->interactable());
  EXPECT_TRUE(cont->children()[1]->activeSelf());
  box->Tap();
  EXPECT_EQ(GameContsants::GetAgreed(), "notAgreed");
  EXPECT_FALSE(contButton->interactable());
  EXPECT_FALSE(cont->children()[1]->activeSelf());
}

TEST_F(ShellScene, TheBackKeyOnTheSelectionScreenOnlyShowsTheExitPopup) {
  // Stored before the scene loads. Otherwise the agreement popup would come up as on a first
  // start.
  GameContsants::SetAgreed("Agreed");
  Load("Main_SelectionScreen", 0);
  world.input().KeyPress(engine::Key::Back);
  // The key press is only queued in the input, and it takes a frame for the scripts to see it.
  world.Frame(1.0f / 60);
  EXPECT_TRUE(Showing(ui().ExitPopUp));
  EXPECT_FALSE(world.scenes().loadPending());
  EXPECT_EQ(Counters(), (std::pair{0, 0}));
}

TEST_F(ShellScene, MutingActsPerScene) {
  struct Case {
    const char* scene;
    int index;
    float volumeWhenMuted;
  } cases[] = {{"Main_SelectionScreen", 0, 1.0f}, {"Game_Scene_1", 1, 1.0f}, {"Other_Scene_1", 2, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    store.DeleteAll();
    GameContsants::SetAgreed("Agreed");
    Load(c.scene, c.index);
    // The listener's volume is static and does not belong to the world, so every case starts it
    // from a known value.
    engine::AudioListener::SetVolume(1.0f);
    ButtonClickScript::onMuteBtnClicked(false);
    EXPECT_EQ(GameContsants::GetMute(), 1);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), c.volumeWhenMuted);
    EXPECT_FALSE(gm().clickSound->enabled());
    // The same call with the same argument undoes the first one: it flips the stored setting, and
    // the argument is not the new mute state.
    ButtonClickScript::onMuteBtnClicked(false);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);
    EXPECT_TRUE(gm().clickSound->enabled());
    world.DestroyAll();
  }
}

TEST_F(ShellScene, HooksKeepTheLastRegistrationAndEmptyHooksDoNothing) {
  Load("Game_Scene_1", 1);
  back().ResetBtnClick();  // nothing registered: nothing happens
  int resets = 0, changes = 0;
  ButtonClickScript::SetOnResetButtonClick([&] { ++resets; });
  ButtonClickScript::SetOnAbstractButtonClick([&] { ++changes; });
  ButtonClickScript::SetOnResetButtonClick([&] { resets += 10; });
  back().ResetBtnClick();
  back().AbstractBtnClick();
  // Running both registered reset hooks would give 11, and running the first alone would give 1.
  // Exactly 10 shows that the later registration replaced the earlier one.
  EXPECT_EQ(resets, 10);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ButtonClickScript::sceneLoadedSubscriptions(), 2);
}

}  // namespace

namespace {

// The scenes the shell treats differently (shell/ToyScenes.cpp): mute lock and icon colour.
TEST_F(ShellScene, SceneRulesLockMuteAndDarkenTheContextIcon) {
  // A smaller overlay with just the two icons the rules act on. It has no ButtonClickScript of its
  // own, so the loop below calls the scene handler directly.
  const char* overlay = R"({"objects": [
    {"name": "Overlay", "components": [{"type": "UI_Btn_Manager", "muteImage": "@Overlay/mute#Image",
                                        "abstractBtn": "@Overlay/abstract#Image"}],
     "children": [{"name": "mute", "components": [{"type": "Image"}, {"type": "Button"}]},
                  {"name": "abstract", "components": [{"type": "Image"}, {"type": "Button"}]}]}]})";
  struct Case {
    const char* scene;
    bool muteUsable;
    bool darkIcon;
  };
  const Case cases[] = {{"AmbientSounds_scene_1", false, false}, {"Slime_Scene_1", true, true},
                        {"GrassMowing_scene_1", true, true},     {"PenClicker_Scene_1", true, true},
                        {"BubbleWrap_Scene_1", true, false},     {"NeonMaze_Scene_3", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // The build index is 1 in every case, so the differences in the results come from the scene
    // name.
    ASSERT_TRUE(world.scenes().LoadSceneFromText(c.scene, overlay, 1));
    world.Frame(1.0f / 60);
    ButtonClickScript::OnSceneLoaded(world.scenes().activeScene(), engine::LoadSceneMode::Single);
    UI_Btn_Manager& overlayManager = ui();
    EXPECT_EQ(overlayManager.muteImage->gameObject()->GetComponent<engine::ui::Button>()->interactable(), c.muteUsable);
    const engine::Color icon = overlayManager.abstractBtn->color();
    // Comparing red is enough to tell the two colours apart: 0 for the dark icon, 1 for the light
    // one. Slime_Scene_1 expects 0 and NeonMaze_Scene_3 expects 1.
    EXPECT_EQ(icon.r, c.darkIcon ? 0.0f : 1.0f);
  }
}

}  // namespace
