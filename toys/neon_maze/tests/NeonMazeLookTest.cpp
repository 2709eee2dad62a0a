// [PostProcessSet] [AdjustCamera] the maze look: colour presets that never repeat their
// predecessor (also across processes) and the field-of-view table.
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/storage/SettingsStore.h"
#include "toys/neon_maze/AdjustCamera.h"
#include "toys/neon_maze/PostProcessSet.h"
#include "toys/neon_maze/tests/NeonMazeTestSupport.h"

using NeonMaze::AdjustCamera;
using NeonMaze::PostProcessSet;

namespace {

struct ScreenCase {
  int width, height;
  float expectedFov;  // 45 = the scene's own value is kept
  const char* logged;
};
// The aspect is height over width, rounded to hundredths, and the logged text drops trailing
// zeros: 1920 / 1200 is "1.6" and 2160 / 1080 is "2". The rows at 2.08, 2.17, 2.22 and 2.33 show
// that the table has gaps, where the camera keeps its 45.
const ScreenCase kScreens[] = {
    {1080, 1920, 30, "aspect 1.78"}, {1200, 1920, 27, "aspect 1.6"},  {1080, 2400, 34, "aspect 2.22"},
    {1080, 2340, 30, "aspect 2.17"}, {1080, 2244, 45, "aspect 2.08"}, {1080, 2520, 45, "aspect 2.33"},
    {1920, 1080, 45, "aspect 0.56"}, {1440, 2560, 30, "aspect 1.78"}, {720, 1280, 30, "aspect 1.78"},
    {1080, 2160, 30, "aspect 2"},    {768, 1024, 30, "aspect 1.33"},  {1080, 1800, 30, "aspect 1.67"},
};

TEST(AdjustCamera, FieldOfViewFollowsTheScreenShapeTable) {
  auto app = neon_test::MakeApp(3);
  engine::World& world = app->world();
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    world.screen().width = c.width;
    world.screen().height = c.height;
    // Cleared for each case, since several share an aspect text and an earlier line could
    // otherwise satisfy the search.
    engine::LogClearRecent();
    engine::GameObject* g = world.CreateObject("Maze Camera");
    auto* cam = g->AddComponent<engine::Camera>();
    // Set before AdjustCamera gets its start step, so a result of 45 means that the component left
    // the camera alone.
    cam->fieldOfView = 45.0f;
    g->AddComponent<AdjustCamera>();
    app->Frame(engine::App::kScriptFrame);  // start step
    EXPECT_FLOAT_EQ(cam->fieldOfView, c.expectedFov);
    EXPECT_NE(engine::LogRecent().find(c.logged), std::string::npos) << engine::LogRecent(4);
    // The fit runs once: a later screen change leaves the camera alone.
    world.screen().width = 1200;
    // 1200x1920 has its own entry of 27, so a second fit would show in every case that expects
    // another value.
    world.screen().height = 1920;
    app->Frames(2);
    EXPECT_FLOAT_EQ(cam->fieldOfView, c.expectedFov);
    world.Destroy(g);
    app->Frame(engine::App::kScriptFrame);
  }
}

// The two exact halves go in opposite directions: 112.5 drops to 112 and 137.5 rises to 138.
// Rounding halves up would give 113 for the first.
TEST(AdjustCamera, RoundsHalvesToEvenAndRejectsEmptyOutputs) {
  EXPECT_EQ(AdjustCamera::AspectHundredths(1080, 1920), 178);
  EXPECT_EQ(AdjustCamera::AspectHundredths(1080, 2244), 208);
  EXPECT_EQ(AdjustCamera::AspectHundredths(800, 900), 112);   // 1.125 exactly: half to even
  EXPECT_EQ(AdjustCamera::AspectHundredths(800, 1100), 138);  // 1.375 exactly: half to even
  EXPECT_EQ(AdjustCamera::AspectHundredths(0, 1920), -1);
  EXPECT_EQ(AdjustCamera::AspectHundredths(1080, 0), -1);
  EXPECT_FLOAT_EQ(AdjustCamera::FieldOfViewFor(128), 30.0f);
  EXPECT_FLOAT_EQ(AdjustCamera::FieldOfViewFor(112), 0.0f);
}

// A preset chooser on an object of its own, with five distinguishable presets.
class PresetChoice : public ::testing::Test {
 protected:
  // The fixture runs no frame after adding the chooser; the tests call ChangeColorOfMaze
  // themselves. The volume and the chooser live in the app's world, so the raw pointers are valid
  // only while app is.
  void SetUp() override {
    app = neon_test::MakeApp(11);
    engine::GameObject* vol = app->world().CreateObject("Post-process Volume");
    volume = vol->AddComponent<engine::PostProcessVolume>();
    engine::GameObject* g = app->world().CreateObject("PostProcessSet");
    set = g->AddComponent<PostProcessSet>();
    set->postProcessColorsAssetArray.resize(5);
    for (int i = 0; i < 5; ++i) set->postProcessColorsAssetArray[size_t(i)].name = "preset " + std::to_string(i);
  }
  engine::SettingsStore& store() { return GameContsants::Store(); }
  std::unique_ptr<engine::App> app;
  engine::PostProcessVolume* volume = nullptr;
  PostProcessSet* set = nullptr;
};

TEST_F(PresetChoice, NeverTheStoredPredecessorAndTheOthersEquallyLikely) {
  constexpr int kDraws = 4000;
  std::array<int, 5> seen{};
  for (int k = 0; k < kDraws; ++k) {
    // ChangeColorOfMaze overwrites this key with its own choice, so it is put back before each
    // draw. Otherwise the predecessor would wander and preset 2 would turn up as well.
    store().SetInt("PreviousNeonMazeColor", 2);
    set->ChangeColorOfMaze();
    ASSERT_GE(PostProcessSet::indexOfColorsForMaze, 0);
    ASSERT_LT(PostProcessSet::indexOfColorsForMaze, 5);
    ASSERT_EQ(store().GetInt("PreviousNeonMazeColor"), PostProcessSet::indexOfColorsForMaze);
    ++seen[size_t(PostProcessSet::indexOfColorsForMaze)];
  }
  EXPECT_EQ(seen[2], 0);
  // Expected 1000 each; 150 is more than five standard deviations.
  for (int i : {0, 1, 3, 4}) EXPECT_NEAR(seen[size_t(i)], kDraws / 4, 150) << "preset " << i;
}

TEST_F(PresetChoice, AFreshInstallMayStartWithAnyAndARunNeverRepeats) {
  std::array<int, 5> firsts{};
  int previous = -1;
  for (int k = 0; k < 500; ++k) {
    // Without the key there is no predecessor to exclude. If a missing value were read as 0,
    // preset 0 could never come first and its count below would stay at zero.
    store().DeleteKey("PreviousNeonMazeColor");
    set->ChangeColorOfMaze();
    ++firsts[size_t(PostProcessSet::indexOfColorsForMaze)];
    // Two more maze loads in a row: each differs from the one before.
    previous = PostProcessSet::indexOfColorsForMaze;
    for (int j = 0; j < 2; ++j) {
      // The key is left alone here, so the previous draw is the predecessor, as it is between real
      // maze loads.
      set->ChangeColorOfMaze();
      ASSERT_NE(PostProcessSet::indexOfColorsForMaze, previous);
      previous = PostProcessSet::indexOfColorsForMaze;
    }
  }
  // About 100 of the 500 first draws are expected for each preset, with a standard deviation near
  // 9, so 50 leaves ample room for chance.
  for (int i = 0; i < 5; ++i) EXPECT_GT(firsts[size_t(i)], 50) << "preset " << i;
}

TEST_F(PresetChoice, OutOfRangeStoredValuesAndShortListsAreSafe) {
  // Index 9 lies outside the five presets, as a damaged or outdated store might hold; the draw
  // must still land on 0 to 4.
  store().SetInt("PreviousNeonMazeColor", 9);
  set->ChangeColorOfMaze();
  EXPECT_GE(PostProcessSet::indexOfColorsForMaze, 0);
  EXPECT_LT(PostProcessSet::indexOfColorsForMaze, 5);
  // One preset only: it is chosen even though it was the last one (no endless redraw).
  set->postProcessColorsAssetArray.resize(1);
  store().SetInt("PreviousNeonMazeColor", 0);
  set->ChangeColorOfMaze();
  EXPECT_EQ(PostProcessSet::indexOfColorsForMaze, 0);
  EXPECT_NE(engine::LogRecent().find("1 colour presets instead of 5"), std::string::npos);
}

TEST(PostProcessSetScene, TheChosenPresetBecomesTheVolumesProfile) {
  auto app = neon_test::MakeApp(5);
  for (int maze : {1, 4}) {
    ASSERT_TRUE(neon_test::Load(*app, "NeonMaze_Scene_" + std::to_string(maze)));
    auto* set = app->world().FindObjectOfType<PostProcessSet>();
    auto* volume = app->world().Find("Post-process Volume")->GetComponent<engine::PostProcessVolume>();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->postProcessColorsAssetArray.size(), 5u);
    // The index is static, so it holds the choice made by the latest scene load.
    const int i = PostProcessSet::indexOfColorsForMaze;
    EXPECT_EQ(GameContsants::Store().GetInt("PreviousNeonMazeColor"), i);
    EXPECT_EQ(volume->profile.name, set->postProcessColorsAssetArray[size_t(i)].name);
    EXPECT_TRUE(volume->profile == set->postProcessColorsAssetArray[size_t(i)]);
    EXPECT_TRUE(volume->profile.bloom.enabled);
    // The five looks differ from each other.
    for (size_t a = 0; a < 5; ++a)
      for (size_t b = a + 1; b < 5; ++b)
        EXPECT_FALSE(set->postProcessColorsAssetArray[a] == set->postProcessColorsAssetArray[b]);
  }
}

// One maze scene in a process of its own; returns the preset it chose (or -1).
int ChooseInChildProcess(const std::string& dataDir, uint64_t seed) {
  // The child gets its own copy of the static state, and what it chooses there never reaches the
  // parent's. Only the store in dataDir can carry a choice from one run to the next.
  pid_t pid = fork();
  if (pid == 0) {
    // 100 marks a failed load; it lies outside 0 to 4, so the caller's upper bound rejects it.
    int result = 100;
    {
      // The inner block destroys the app before the shared store is closed below.
      auto app = neon_test::MakeApp(seed, dataDir);
      if (neon_test::Load(*app, "NeonMaze_Scene_2")) result = PostProcessSet::indexOfColorsForMaze;
    }
    // _exit runs no static destructors, so the store has to be closed by hand. Skipping the normal
    // exit also keeps the child from running the test program's exit handlers.
    engine::SettingsStore::Shared().Close();
    _exit(result);
  }
  int status = 0;
  // The order matters: waitpid is tried only for a real child, and status is read only once that
  // child has been collected. A child ended by a signal also gives -1.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(PostProcessSetScene, ThePresetNeverRepeatsAcrossProcesses) {
  auto dir = neon_test::FreshDir("neon-maze-presets");
  int previous = -1;
  // Ten runs make nine comparisons. A chooser that ignored the store would still pass about 13 %
  // of the time (0.8 to the ninth power), so one pass alone is not strong proof.
  for (uint64_t run = 1; run <= 10; ++run) {
    int chosen = ChooseInChildProcess(dir.string(), 1000 + run * 7919);
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 5);
    // The first run has no predecessor, which previous = -1 marks.
    if (previous >= 0) { EXPECT_NE(chosen, previous) << "run " << run; }
    previous = chosen;
  }
  // The store of the last process holds its choice.
  engine::SettingsStore store;
  store.Open(dir.string());
  EXPECT_EQ(store.GetInt("PreviousNeonMazeColor"), previous);
  store.Close();
  std::filesystem::remove_all(dir);
}

}  // namespace
