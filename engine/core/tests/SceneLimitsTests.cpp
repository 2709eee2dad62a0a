// What a scene file can ask for is bounded: a file whose repeats and templates would
// build past the object limit is cut off there with one log line, and the world that
// holds it is destroyed in time linear in its objects.
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The fuzzer's slow input: a two-object template repeated 25555 x 2 x 1 times.
TEST(SceneLimits, AHugeRepeatIsCutOffWithOneLogLine) {
  const char* text = R"({
    "templates": [{"name": "T", "children": [{"name": "Inner"}]}],
    "objects": [{"name": "C{i}", "template": "T", "repeat": {"count": [25555, 2, 1]}},
                {"name": "After"}]})";
  LogClearRecent();
  {
    World world;
    const size_t before = world.objectCount();
    ASSERT_TRUE(world.scenes().LoadSceneFromText("huge", text));
    const size_t built = world.objectCount() - before;
    EXPECT_GE(built, 99000u) << "the scene is built up to the limit";
    EXPECT_LE(built, 100000u + 2u) << "the limit holds, give or take one template copy";
    EXPECT_EQ(world.Find("After"), nullptr) << "what follows the limit is left out";
    const std::string log = LogRecent();
    EXPECT_EQ(Count(log, "more than 100000 objects"), 1u) << log;
    EXPECT_NE(log.find("huge"), std::string::npos) << "the log names the file";
    world.Frame(1.0f / 60.0f);
  }  // destroying ~100,000 objects, children of the same parent among them
}

// A scene within the limit is built whole.
TEST(SceneLimits, ALargeSceneWithinTheLimitIsBuiltWhole) {
  const char* text = R"({"objects": [{"name": "Row", "children": [
      {"name": "C{i}", "repeat": {"count": [200, 100, 1]}}]}]})";
  World world;
  LogClearRecent();
  ASSERT_TRUE(world.scenes().LoadSceneFromText("large", text));
  EXPECT_NE(world.Find("Row/C19999"), nullptr);
  EXPECT_EQ(world.Find("Row")->transform().childCount(), 20000u);
  EXPECT_EQ(LogRecent().find("objects;"), std::string::npos) << LogRecent();
  world.Destroy(world.Find("Row"));
  world.Frame(1.0f / 60.0f);
  EXPECT_EQ(world.Find("Row"), nullptr);
}

}  // namespace
