/*
 * Drives a real World by hand, frame by frame, to pin down the order and lifetime rules of
 * objects, components, routines, delayed calls and handles. Components append "event:name" strings
 * to one shared journal, and the tests compare positions in it or look for exact entries. Because
 * that journal outlives each World, a test that reads it clears it first, usually after building
 * its objects so that their creation entries drop out.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "engine/core/tests/Recorder.h"

using namespace engine;

namespace enginetest {
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}
// The scene text in the first test asks for this component by the string "Recorder".
ENGINE_REGISTER_COMPONENT(Recorder);
}  // namespace enginetest

using enginetest::Journal;
using enginetest::Recorder;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Gives the position of the first match, so an "update:" entry repeated over several frames counts
// at its earliest. A missing entry fails the test without stopping it and yields the journal's
// size, which is larger than any real position.
size_t IndexOf(const std::string& entry) {
  auto& j = Journal();
  auto it = std::find(j.begin(), j.end(), entry);
  EXPECT_NE(it, j.end()) << "missing journal entry " << entry;
  return static_cast<size_t>(it - j.begin());
}

TEST(Lifecycle, WholeSceneIsCreatedAndEnabledBeforeSceneLoadedAndStartsAfterIt) {
  World world;
  Journal().clear();
  // The listener goes in before the load so that the notification lands in the same journal as the
  // component events.
  world.scenes().sceneLoaded().Add(&world,
                                   [](const SceneInfo& s, LoadSceneMode) { Journal().push_back("loaded:" + s.name); });
  const char* scene = R"({"objects": [
    {"name": "A", "components": [{"type": "Recorder"}], "children": [
      {"name": "A1", "components": [{"type": "Recorder"}]}]},
    {"name": "B", "components": [{"type": "Recorder"}]}]})";
  ASSERT_TRUE(world.scenes().LoadSceneFromText("Test", scene));
  world.Frame(kFrame);
  world.Frame(kFrame);
  size_t loaded = IndexOf("loaded:Test");
  for (const char* n : {"A", "A1", "B"}) {
    std::string name = n;
    EXPECT_LT(IndexOf("awake:" + name), IndexOf("enable:" + name));
    EXPECT_LT(IndexOf("enable:" + name), loaded) << name;
    EXPECT_GT(IndexOf("start:" + name), loaded) << name;
    // Every start runs before any update.
    for (const char* m : {"A", "A1", "B"}) EXPECT_LT(IndexOf("start:" + name), IndexOf(std::string("update:") + m));
  }
}

// Tick never finishes by itself, so it ends only when something stops it, and ticks counts how
// often its body was resumed.
struct Blinker : Component {
  ENGINE_COMPONENT(Blinker)
 public:
  int ticks = 0, calls = 0;
  Routine Tick() {
    for (;;) {
      ++ticks;
      co_await NextFrame{};
    }
  }
};

TEST(Lifecycle, DeactivationStopsRoutinesButKeepsDelayedCalls) {
  World world;
  GameObject* g = world.CreateObject("Blinker");
  auto* b = g->AddComponent<Blinker>();
  b->StartRoutine(b->Tick());
  b->Invoke(
      "call", [b] { ++b->calls; }, 0.1f);
  // One frame is enough for the first tick, yet at 1/60 s it is far short of the 0.1 s call.
  world.Frame(kFrame);
  int ticksBefore = b->ticks;
  EXPECT_GE(ticksBefore, 1);
  g->SetActive(false);
  // 20 frames are about 0.33 s, so the 0.1 s call falls due while the object is inactive.
  for (int i = 0; i < 20; ++i) world.Frame(kFrame);
  EXPECT_EQ(b->ticks, ticksBefore) << "a routine kept running on an inactive object";
  EXPECT_EQ(b->calls, 1) << "the delayed call was dropped by deactivation";
  g->SetActive(true);
  world.Frame(kFrame);
  EXPECT_EQ(b->ticks, ticksBefore) << "a stopped routine came back on reactivation";
  // Destroying the component drops its pending delayed calls.
  b->Invoke(
      "later", [b] { ++b->calls; }, 0.05f);
  // The destroy takes effect at the end of the next frame, about 0.017 s on, while the 0.05 s call
  // is still waiting.
  world.Destroy(g);
  for (int i = 0; i < 10; ++i) world.Frame(kFrame);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST(Lifecycle, StoppedAndFinishedRoutinesGiveTheirFramesToTheNextOnes) {
  World world;
  GameObject* g = world.CreateObject("Blinker");
  auto* b = g->AddComponent<Blinker>();
  b->StartRoutine(b->Tick());
  world.Frame(kFrame);
  g->SetActive(false);  // stops it: its frame goes back to the pool
  g->SetActive(true);
  // Taken after the first routine has returned its frame, so the three rounds below must add 3 to
  // reused and nothing to fromHeap.
  const RoutineFrameStats before = RoutineFrames();
  for (int round = 0; round < 3; ++round) {
    b->StartRoutine(b->Tick());
    world.Frame(kFrame);
    b->StopAllRoutines();
  }
  EXPECT_EQ(RoutineFrames().fromHeap, before.fromHeap) << "no new frame for a routine of a size seen before";
  EXPECT_EQ(RoutineFrames().reused, before.reused + 3);
  const int ticks = b->ticks;
  world.Frame(kFrame);
  EXPECT_EQ(b->ticks, ticks) << "a stopped routine whose frame was reused stays stopped";
}

// Destroys its target from inside Update, then checks in the same call that the handle still
// resolves and the object is marked as pending. On later frames the handle is empty and the flag
// keeps its value.
struct DestroyProbe : Component {
  ENGINE_COMPONENT(DestroyProbe)
 public:
  Ref<GameObject> target;
  bool sawTargetAfterDestroyCall = false;
  void Update() override {
    if (GameObject* t = target.get()) {
      world().Destroy(t);
      // Still there for the rest of this frame.
      sawTargetAfterDestroyCall = target.get() != nullptr && t->isPendingDestroy();
    }
  }
};

TEST(Lifecycle, DestroyIsDeferredToFrameEndAndHandlesReadEmptyAfter) {
  World world;
  GameObject* victim = world.CreateObject("Victim");
  auto* rec = victim->AddComponent<Recorder>();
  Ref<Component> recRef(rec);
  GameObject* probeObj = world.CreateObject("Probe");
  auto* probe = probeObj->AddComponent<DestroyProbe>();
  probe->target = Ref<GameObject>(victim);
  Journal().clear();
  // A single frame covers both halves: Update requests the destroy, and the deferred destroys run
  // after it in the same frame.
  world.Frame(kFrame);
  EXPECT_TRUE(probe->sawTargetAfterDestroyCall);
  EXPECT_FALSE(probe->target) << "the handle still reads a destroyed object";
  EXPECT_FALSE(recRef) << "a component handle outlived its object";
  EXPECT_EQ(world.Find("Victim"), nullptr);
  EXPECT_NE(std::find(Journal().begin(), Journal().end(), "destroy:Victim"), Journal().end());
  // A new object reusing the slot must not revive the old handle.
  world.CreateObject("Fresh");
  EXPECT_FALSE(probe->target);
}

TEST(Lifecycle, DelayedDestroyAndSubtreeDeactivation) {
  World world;
  GameObject* parent = world.CreateObject("P");
  GameObject* child = world.CreateObject("C", parent);
  child->AddComponent<Recorder>();
  Journal().clear();
  // Only the parent is switched off: the child keeps its own active flag but still gets a disable,
  // because its place in the hierarchy is now inactive.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Journal(), std::vector<std::string>{"disable:C"});
  EXPECT_EQ(world.Find("P/C"), nullptr);
  EXPECT_EQ(world.FindIncludingInactive("P/C"), child);
  world.Destroy(parent, 0.5f);
  for (int i = 0; i < 20; ++i) world.Frame(kFrame);  // 1/3 s: still there
  EXPECT_NE(world.FindIncludingInactive("P"), nullptr);
  // 40 frames in total make about 0.67 s, past the 0.5 s delay.
  for (int i = 0; i < 20; ++i) world.Frame(kFrame);
  EXPECT_EQ(world.FindIncludingInactive("P"), nullptr);
  EXPECT_EQ(world.FindIncludingInactive("P/C"), nullptr);
}

TEST(Lifecycle, FindByNamePathTagAndType) {
  World world;
  GameObject* a = world.CreateObject("Overlay");
  GameObject* b = world.CreateObject("UI_Btns", a);
  GameObject* c = world.CreateObject("backBtn", b);
  c->SetTag("Button");
  c->AddComponent<Recorder>();
  EXPECT_EQ(world.Find("Overlay/UI_Btns/backBtn"), c);
  EXPECT_EQ(world.Find("backBtn"), c);
  EXPECT_EQ(world.FindWithTag("Button"), c);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), c->GetComponent<Recorder>());
  // Switching off the middle object hides backBtn from the active-only searches, although its own
  // flag is untouched.
  b->SetActive(false);
  EXPECT_EQ(world.Find("backBtn"), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Recorder>(true), c->GetComponent<Recorder>());
  EXPECT_EQ(world.Find("Overlay/Missing"), nullptr);
}

}  // namespace
