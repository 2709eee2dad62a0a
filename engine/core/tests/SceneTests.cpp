/*
 * Exercises scene loading from build list to finished world: choosing a scene by name or index,
 * reading it on a loader thread, resolving inheritance, templates and references, and notifying
 * listeners. Folder-based tests write small JSON files, set the build list, request a load and
 * then run a frame before looking at the world. The others pass text straight to the scene manager
 * or use the event and object copying directly. Many cases rest on Recorder, whose label, value
 * and reference fields show what was loaded, and on the recent log, which is cleared first so that
 * a search finds only new lines.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/core/tests/Recorder.h"

using namespace engine;
using enginetest::Journal;
using enginetest::Recorder;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A scene folder of its own for each test.
class SceneDir : public ::testing::Test {
 protected:
  // The folder is made before any test writes to it, because an output stream does not create
  // missing directories. The test name in the path keeps the tests of one run apart.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("calmora-scenes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    world_.scenes().SetSceneDir(dir_.string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // following line asks for it to be loaded.
  void Write(const std::string& name, const std::string& json) { std::ofstream(dir_ / (name + ".json")) << json; }
  std::filesystem::path dir_;
  World world_;
};

TEST_F(SceneDir, UnknownSceneIsLoggedAndTheCurrentSceneStays) {
  Write("First", R"({"objects": [{"name": "Keeper"}]})");
  world_.scenes().SetBuildList({"First"});
  ASSERT_TRUE(world_.scenes().LoadScene("First"));
  world_.Frame(kFrame);
  LogClearRecent();
  EXPECT_FALSE(world_.scenes().LoadScene("NoSuchScene"));
  // The build list holds one scene, so index 7 is out of range and must be refused just like an
  // unknown name.
  EXPECT_FALSE(world_.scenes().LoadScene(7));
  // Runs a frame after the refusals, so a scene change that had been queued by mistake would show
  // in the checks below.
  world_.Frame(kFrame);
  EXPECT_EQ(world_.scenes().activeScene().name, "First");
  EXPECT_NE(world_.Find("Keeper"), nullptr);
  EXPECT_NE(LogRecent().find("NoSuchScene"), std::string::npos);
}

TEST_F(SceneDir, AsyncLoadActivatesOnTheMainThreadAndKeepsSurvivors) {
  Write("A", R"({"objects": [{"name": "OldThing"}, {"name": "Survivor", "components": [{"type": "Recorder"}]}]})");
  // The repeat makes 40 x 25 x 1 = 1000 objects, Cell0 to Cell999, to give the loader and the
  // activation real work.
  std::string big =
      R"({"objects": [{"name": "Cell{i}", "repeat": {"count": [40, 25, 1], "step": [1, 1, 0]}}, {"name": "NewThing"}]})";
  Write("B", big);
  world_.scenes().SetBuildList({"A", "B"});
  ASSERT_TRUE(world_.scenes().LoadScene("A"));
  world_.Frame(kFrame);
  GameObject* survivor = world_.Find("Survivor");
  ASSERT_NE(survivor, nullptr);
  // The mark has to be set before the load begins to replace scene A; OldThing, left unmarked, is
  // the counterpart that must vanish.
  world_.DontDestroyOnLoad(survivor);
  Ref<GameObject> survivorRef(survivor);

  std::thread::id loadedOn;
  // The handler is keyed by the fixture and captures a local by reference, so it is removed at the
  // end of the test, before the world, a fixture member, is destroyed.
  world_.scenes().sceneLoaded().Add(this, [&](const SceneInfo& s, LoadSceneMode) {
    if (s.name == "B") loadedOn = std::this_thread::get_id();
  });
  auto op = world_.scenes().LoadSceneAsync(1);
  ASSERT_TRUE(op);
  // No frame has run since the request, so the load cannot have been activated yet.
  EXPECT_FALSE(op->isDone());
  // Frames drive the activation, while the short sleeps give the loader thread time to work. The
  // bound of 600 rounds turns a load that never finishes into a failed assertion instead of a
  // hang.
  for (int i = 0; i < 600 && !op->isDone(); ++i) {
    world_.Frame(kFrame);
    if (!op->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  // Reading happens elsewhere, but the loaded event must fire on the thread that runs the frames,
  // since handlers touch the world.
  EXPECT_EQ(loadedOn, std::this_thread::get_id());
  EXPECT_EQ(world_.scenes().activeScene().name, "B");
  EXPECT_EQ(world_.scenes().activeScene().buildIndex, 1);
  EXPECT_EQ(world_.Find("OldThing"), nullptr);
  // The reference must still resolve to the same object, which shows that the survivor was carried
  // over and not rebuilt.
  EXPECT_EQ(survivorRef.get(), survivor);
  EXPECT_NE(world_.Find("NewThing"), nullptr);
  GameObject* last = world_.Find("Cell999");
  ASSERT_NE(last, nullptr);
  // The first count runs fastest: for i = 999, x is 999 % 40 = 39 and y is 999 / 40 = 24, each
  // times a step of 1.
  EXPECT_EQ(last->transform().position(), Vec3(39, 24, 0));
  world_.scenes().sceneLoaded().Remove(this);
}

// A component type's loader hook sees each of its components' string fields on the
// loader thread, before the scene is built.
TEST_F(SceneDir, ComponentPrefetchSeesItsFieldsOnTheLoaderThread) {
  Write("P", R"({"objects": [{"name": "List", "components": [{"type": "Recorder", "label": "list.xml", "value": 3}]},
                              {"name": "Other", "components": [{"type": "Recorder"}]}]})");
  world_.scenes().SetBuildList({"P"});
  std::vector<std::pair<std::string, std::string>> seen;  // label, value (not a string: "")
  std::thread::id hookedOn;
  // The hook writes these locals without a lock. That works because the main thread reads them
  // only after WaitForLoaders has returned.
  RegisterComponentPrefetch("Recorder", [&](const FieldReader& field) {
    hookedOn = std::this_thread::get_id();
    seen.emplace_back(field("label"), field("value"));
  });
  auto op = world_.scenes().LoadSceneAsync(0);
  world_.scenes().WaitForLoaders();
  world_.Frame(kFrame);
  // The registration outlives this test while the hook captures its locals, so it is cleared
  // before they go out of scope.
  RegisterComponentPrefetch("Recorder", nullptr);
  ASSERT_TRUE(op->isDone());
  EXPECT_NE(hookedOn, std::this_thread::get_id());
  // The first component's value is the number 3, which reads as an empty string here; the second
  // has neither field and still gets its call, so there are two entries, in file order.
  const std::vector<std::pair<std::string, std::string>> want{{"list.xml", ""}, {"", ""}};
  EXPECT_EQ(seen, want);
  EXPECT_NE(world_.Find("List"), nullptr);
}

TEST_F(SceneDir, DuplicateSubscriptionRunsTwiceAndRemoveTakesOneCopy) {
  Write("S", R"({"objects": []})");
  world_.scenes().SetBuildList({"S"});
  int calls = 0;
  auto handler = [&](const SceneInfo&, LoadSceneMode) { ++calls; };
  auto& ev = world_.scenes().sceneLoaded();
  // The key is just an address that identifies the subscriber. Adding the same pair twice is kept
  // as two entries, not merged.
  ev.Add(&calls, handler);
  ev.Add(&calls, handler);
  EXPECT_EQ(ev.Count(&calls), 2);
  world_.scenes().LoadScene("S");
  world_.Frame(kFrame);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(ev.Remove(&calls));
  world_.scenes().LoadScene("S");
  world_.Frame(kFrame);
  // The first load made two calls and the second only one, as one copy was removed in between: 2 +
  // 1 = 3.
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(ev.Remove(&calls));
  // With both copies gone, removal reports that it found nothing.
  EXPECT_FALSE(ev.Remove(&calls));
}

// A variant scene: the base file beside it with fields changed and objects added.
TEST_F(SceneDir, ExtendsTakesTheBaseWithOverridesAndMoreObjects) {
  // Three files form a chain, Variant on Mid on Base. An override key is an object path, with #
  // and a component type when it addresses a component; without # it changes the object's own
  // fields, as for Light.
  Write("Base", R"({"objects": [
    {"name": "Maze", "components": [{"type": "Recorder", "label": "maze", "value": 1}],
     "children": [{"name": "Inner", "components": [{"type": "Recorder", "label": "inner", "value": 2}]}]},
    {"name": "Light", "position": [1, 1, 1]}]})");
  Write("Mid", R"({"extends": "Base", "overrides": {"Maze#Recorder": {"value": 7}}})");
  Write("Variant", R"({"extends": "Mid",
    "overrides": {"Maze/Inner#Recorder": {"value": 9}, "Light": {"position": [4, 5, 6]}},
    "objects": [{"name": "Extra"}]})");
  // Only the outermost scene is listed. Its bases are found as files in the scene folder and need
  // no build list entry.
  world_.scenes().SetBuildList({"Variant"});
  ASSERT_TRUE(world_.scenes().LoadScene("Variant"));
  world_.Frame(kFrame);
  ASSERT_NE(world_.Find("Maze"), nullptr);
  // Mid's change from 1 to 7 must survive Variant, which overrides only other objects. The label
  // below stays as in Base, since an override replaces just the fields it names.
  EXPECT_EQ(world_.Find("Maze")->GetComponent<Recorder>()->value, 7);
  EXPECT_EQ(world_.Find("Maze")->GetComponent<Recorder>()->label, "maze");
  EXPECT_EQ(world_.Find("Maze/Inner")->GetComponent<Recorder>()->value, 9);
  EXPECT_EQ(world_.Find("Light")->transform().position(), Vec3(4, 5, 6));
  EXPECT_NE(world_.Find("Extra"), nullptr);
}

TEST_F(SceneDir, BrokenExtendsIsLoggedAndRefused) {
  Write("Base", R"({"objects": [{"name": "Maze", "components": [{"type": "Recorder", "value": 1}]}]})");
  Write("Loop1", R"({"extends": "Loop2"})");
  Write("Loop2", R"({"extends": "Loop1"})");
  struct Case {
    const char* text;
    const char* logged;
  };
  // Each entry pairs a scene text with a piece of the error it must give. The loop case points at
  // two files that extend each other, so it ends at the depth limit.
  const Case refused[] = {
      {R"({"extends": "Missing"})", "scene 'Missing' cannot be read"},
      {R"({"extends": "../Base"})", "is not a plain scene name"},
      {R"({"extends": 5})", "\"extends\" is not a scene name"},
      {R"({"extends": "Loop1"})", "goes deeper than"},
      {R"({"extends": "Base", "overrides": []})", "\"overrides\" is not an object"},
      {R"({"extends": "Base", "objects": {}})", "\"objects\" is not a list"},
  };
  for (const Case& c : refused) {
    // The same file is rewritten for each case, so every read must see the current text.
    Write("Case", c.text);
    std::string error;
    EXPECT_EQ(ReadSceneFile((dir_ / "Case.json").string(), &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.logged), std::string::npos) << c.text << ": " << error;
  }
  // Without a folder to look in, "extends" is refused too.
  std::string error;
  // Text parsed on its own has no folder in which a base could be looked up.
  EXPECT_EQ(ParseSceneText(R"({"extends": "Base"})", "text", &error), nullptr);
  EXPECT_NE(error.find("needs a scene folder"), std::string::npos) << error;

  // An override naming nothing is skipped with a line; the rest of the scene loads.
  Write("Stray", R"({"extends": "Base", "overrides": {"Nobody#Recorder": {"value": 3}, "Maze#Recorder": {"value": 4},
    "Maze#Missing": {"value": 5}, "Maze": 6}})");
  world_.scenes().SetBuildList({"Stray"});
  LogClearRecent();
  ASSERT_TRUE(world_.scenes().LoadScene("Stray"));
  world_.Frame(kFrame);
  // One valid override sits among three unusable ones and must still apply, changing 1 to 4.
  EXPECT_EQ(world_.Find("Maze")->GetComponent<Recorder>()->value, 4);
  const std::string log = LogRecent();
  for (const char* key : {"'Nobody#Recorder' of 'Base' names nothing", "'Maze#Missing' of 'Base' names nothing",
                          "'Maze' of 'Base' is not an object of fields"})
    EXPECT_NE(log.find(key), std::string::npos) << key << "\n" << log;
}

TEST(SceneEvent, NotificationCallsASnapshot) {
  SceneLoadedEvent ev;
  int first = 0, added = 0;
  int keyA = 0, keyB = 0;
  // The handler removes itself and adds another while it is running. The event therefore has to
  // call from a copy of its list, or the change would disturb the iteration.
  ev.Add(&keyA, [&](const SceneInfo&, LoadSceneMode) {
    ++first;
    ev.Remove(&keyA);
    ev.Add(&keyB, [&](const SceneInfo&, LoadSceneMode) { ++added; });
  });
  ev.Invoke(SceneInfo{"x", 0, 1}, LoadSceneMode::Single);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 0) << "a handler added during a notification ran in it";
  // The second notification sees the edited list: keyA is gone, so first stays 1, and keyB now
  // runs once.
  ev.Invoke(SceneInfo{"x", 0, 1}, LoadSceneMode::Single);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 1);
}

TEST(SceneFile, ErrorsNameFileObjectAndFieldAndTheRestLoads) {
  World world;
  LogClearRecent();
  const char* text = R"({"objects": [
    {"name": "Root", "children": [
      {"name": "Child", "components": [{"type": "Recorder", "value": "seven", "label": "ok"}]}]},
    {"name": "Ghost", "components": [{"type": "NoSuchComponent"}]},
    {"name": "Still", "position": [1, 2, 3]}]})";
  // Bad fields and unknown component types are logged but do not fail the load; only the affected
  // part is skipped.
  ASSERT_TRUE(world.scenes().LoadSceneFromText("broken.json", text));
  world.Frame(kFrame);
  std::string log = LogRecent();
  EXPECT_NE(log.find("scene file broken.json: object 'Root/Child#Recorder': field 'value': expected"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("unknown component type 'NoSuchComponent'"), std::string::npos) << log;
  GameObject* child = world.Find("Root/Child");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->GetComponent<Recorder>()->label, "ok");
  // The text "seven" cannot be read as an integer, so the member keeps its default, while the
  // label after it is still read.
  EXPECT_EQ(child->GetComponent<Recorder>()->value, 0);
  // The object exists even though its only component could not be created.
  EXPECT_NE(world.Find("Ghost"), nullptr);
  EXPECT_EQ(world.Find("Still")->transform().position(), Vec3(1, 2, 3));
}

TEST(SceneFile, BrokenJsonIsRefusedAndTheCurrentSceneStays) {
  World world;
  ASSERT_TRUE(world.scenes().LoadSceneFromText("good", R"({"objects": [{"name": "Here"}]})"));
  world.Frame(kFrame);
  // The inputs are cut-off JSON, a list as root, an object list of the wrong type and empty text.
  // The test judges them by the world after a frame, not by the return value.
  for (const char* bad : {"{", "[]", R"({"objects": 5})", ""}) {
    world.scenes().LoadSceneFromText("bad", bad);
    world.Frame(kFrame);
  }
  EXPECT_NE(world.Find("Here"), nullptr);
}

TEST(SceneFile, ReferencesTemplatesAndOverrides) {
  World world;
  const char* text = R"({
    "templates": [
      {"name": "Bubble", "components": [{"type": "Recorder", "label": "proto", "value": 1, "other": "@Bubble/Inner"}],
       "children": [{"name": "Inner", "components": [{"type": "Recorder", "label": "inner"}]}]}],
    "objects": [
      {"name": "Target"},
      {"name": "Pointer", "components": [{"type": "Recorder", "other": "@Target"}]},
      {"name": "B{i}", "template": "Bubble", "repeat": {"count": [3, 1, 1], "step": [2, 0, 0]},
       "overrides": {"Recorder": {"value": 5}, "Inner#Recorder": {"value": 9}}}]})";
  ASSERT_TRUE(world.scenes().LoadSceneFromText("refs", text));
  world.Frame(kFrame);
  // "@Target" names an object by path and must resolve to the live object in the world.
  EXPECT_EQ(world.Find("Pointer")->GetComponent<Recorder>()->other.get(), world.Find("Target"));
  for (int i = 0; i < 3; ++i) {
    // Appended, not "B" + std::to_string(i): gcc 12 at -O3 sees a possible overlap in
    // inserting a one-character literal at the front of a temporary (cmake/Calmora.cmake).
    std::string name = "B";
    name += std::to_string(i);
    GameObject* b = world.Find(name);
    ASSERT_NE(b, nullptr);
    auto* r = b->GetComponent<Recorder>();
    // Override keys are relative to the root of each copy: "Recorder" is the root's component and
    // "Inner#Recorder" the child's. So value goes from 1 to 5, while the label keeps the
    // template's text.
    EXPECT_EQ(r->value, 5);
    EXPECT_EQ(r->label, "proto");
    // The x step is 2, so the copies stand at 0, 2 and 4.
    EXPECT_EQ(b->transform().position().x, 2.0f * static_cast<float>(i));
    // A reference inside the template points into each copy, not the template.
    EXPECT_EQ(r->other.get(), b->FindChild("Inner"));
    EXPECT_EQ(b->FindChild("Inner")->GetComponent<Recorder>()->value, 9);
  }
}

// A component field may itself be called "type": it goes in a nested "fields" object.
struct Typed : Component {
  ENGINE_COMPONENT(Typed)
 public:
  // Holds the position of the chosen name in the list given to Visit, so "Filled" is stored as 2.
  int type = 0;
  bool enabled2 = false;
  void Visit(FieldVisitor& v) override {
    v.EnumField("type", type, {"Simple", "Sliced", "Filled"});
    // The key in the file is "flag", which need not match the member's name.
    v.Field("flag", enabled2);
  }
};
// Scene files create components by type name, so the class has to be registered before the test
// below can load it.
ENGINE_REGISTER_COMPONENT(Typed);

TEST(SceneFile, FieldsNamedLikeReservedKeysGoInAFieldsObject) {
  World world;
  LogClearRecent();
  ASSERT_TRUE(world.scenes().LoadSceneFromText("typed", R"({"objects": [
    {"name": "A", "components": [{"type": "Typed", "fields": {"type": "Filled"}, "flag": true}]},
    {"name": "B", "components": [{"type": "Typed"}]}]})"));
  world.Frame(kFrame);
  // The outer "type" picks the component class, and the nested one sets its field. "flag" is not
  // reserved and is read from beside the nested object.
  EXPECT_EQ(world.Find("A")->GetComponent<Typed>()->type, 2);
  EXPECT_TRUE(world.Find("A")->GetComponent<Typed>()->enabled2);
  EXPECT_EQ(world.Find("B")->GetComponent<Typed>()->type, 0);
  EXPECT_EQ(LogRecent().find("expected"), std::string::npos) << LogRecent();
}

TEST(Instantiate, CopiesFieldsAndRemapsInternalReferences) {
  World world;
  GameObject* src = world.CreateObject("Src");
  GameObject* inner = world.CreateObject("Inner", src);
  GameObject* outside = world.CreateObject("Outside");
  auto* r = src->AddComponent<Recorder>();
  // One reference points inside the copied tree and the other, set below, points outside it. The
  // first must move to the copy's own child and the second must stay on the shared object.
  r->other = Ref<GameObject>(inner);
  r->value = 42;
  auto* r2 = inner->AddComponent<Recorder>();
  r2->other = Ref<GameObject>(outside);
  GameObject* copy = world.Instantiate(src, Vec3(5, 0, 0), QuatIdentity());
  ASSERT_NE(copy, src);
  auto* cr = copy->GetComponent<Recorder>();
  EXPECT_EQ(cr->value, 42);
  EXPECT_EQ(cr->other.get(), copy->FindChild("Inner"));
  EXPECT_EQ(copy->FindChild("Inner")->GetComponent<Recorder>()->other.get(), outside);
  EXPECT_EQ(copy->transform().position(), Vec3(5, 0, 0));
}

}  // namespace
