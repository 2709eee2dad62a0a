// The toy kit: one live instance per scene, the play gate, the counter text and the one
// form of the field checks' log lines.
#include <algorithm>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "shell/GameManager.h"
#include "shell/ToyKit.h"
#include "shell/tests/ShellTestSupport.h"

namespace kittest {

// The smallest component that follows the toy kit's instance rule. It keeps the result of its
// claim so that a test can read it. It is registered below because the scene texts create it by
// its type name.
struct Keeper : engine::Component {
  ENGINE_COMPONENT(Keeper)
 public:
  // Static, so it outlives a scene. Without the release in OnDestroy the next scene's copy would
  // meet an old claim.
  static engine::Ref<Keeper> instance;
  bool claimed = false;
  void Awake() override { claimed = toykit::ClaimInstance(instance, this); }
  // This runs for a copy that lost the claim too. ReleaseInstance is given the component so that
  // it clears the instance only for its holder.
  void OnDestroy() override { toykit::ReleaseInstance(instance, this); }
};
engine::Ref<Keeper> Keeper::instance;
ENGINE_REGISTER_COMPONENT(Keeper);

}  // namespace kittest

namespace {

using kittest::Keeper;
constexpr float kFrame = 1.0f / 60;

class ToyKit : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    engine::World::SetCurrent(&world);
  }
  void TearDown() override {
    // Destroying the objects first lets each Keeper release its claim while the world is still
    // current, and leaves the static instance free for the next test.
    world.DestroyAll();
    engine::World::SetCurrent(nullptr);
    StoreFixture::TearDown();
  }
  void Load(const char* text) {
    ASSERT_TRUE(world.scenes().LoadSceneFromText("kit", text));
    // The frame lets a losing copy's removal take effect, so a Find after Load no longer meets it.
    world.Frame(kFrame);
  }
  engine::World world;
};

TEST_F(ToyKit, TheFirstCopyClaimsTheInstanceAndALaterOneRemovesItself) {
  Load(R"({"objects": [{"name": "A", "components": [{"type": "Keeper"}]},
                       {"name": "B", "components": [{"type": "Keeper"}]}]})");
  ASSERT_NE(world.Find("A"), nullptr);
  EXPECT_EQ(Keeper::instance.get(), world.Find("A")->GetComponent<Keeper>());
  EXPECT_TRUE(Keeper::instance->claimed);
  // Objects are created in the order of the text, so A claims first and B is the copy that removes
  // its whole object.
  EXPECT_EQ(world.Find("B"), nullptr) << "the second copy stays";

  // A later copy leaving does not free the holder's claim; the holder leaving does.
  engine::GameObject* late = world.CreateObject("Late");
  Keeper* lateKeeper = late->AddComponent<Keeper>();
  // Read before the next frame, because a losing copy removes itself and the pointer must not be
  // used after that.
  EXPECT_FALSE(lateKeeper->claimed);
  world.Frame(kFrame);
  EXPECT_EQ(Keeper::instance.get(), world.Find("A")->GetComponent<Keeper>());
  world.Destroy(world.Find("A"));
  world.Frame(kFrame);
  // The holder is gone, so the claim is empty again. A late copy that came and went earlier does
  // not inherit it.
  EXPECT_FALSE(Keeper::instance);

  // The next scene's first copy claims it afresh.
  Load(R"({"objects": [{"name": "C", "components": [{"type": "Keeper"}]}]})");
  EXPECT_EQ(Keeper::instance.get(), world.Find("C")->GetComponent<Keeper>());
}

TEST_F(ToyKit, PlayStartsWithTheHandOverAndRevealsTheCounter) {
  // Asked before any scene is loaded, so there is no GameManager instance. The answer has to be
  // false and not a null access.
  EXPECT_FALSE(toykit::StartPlaying()) << "no app controller yet";
  Load(R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]},
    {"name": "Panel", "active": false, "children": [{"name": "Count", "components": [{"type": "Text"}]}]}]})");
  ASSERT_TRUE(GameManager::instance);
  // Panel starts inactive, so the lookup has to include inactive objects.
  engine::GameObject* panel = world.FindIncludingInactive("Panel");
  auto* text = world.FindIncludingInactive("Panel/Count")->GetComponent<engine::ui::Text>();
  // Set by hand so that the first half of the test does not depend on the controller's starting
  // value.
  GameManager::instance->startPlaying = false;
  EXPECT_FALSE(toykit::StartPlaying());
  // The call is given the text, but the object that gets switched on is its parent, Panel. Before
  // play it leaves the panel hidden, so a toy can call it at any time.
  toykit::RevealWhenPlaying(text);
  EXPECT_FALSE(panel->activeSelf()) << "the counter shows before play";
  GameManager::instance->startPlaying = true;
  EXPECT_TRUE(toykit::StartPlaying());
  toykit::RevealWhenPlaying(text);
  EXPECT_TRUE(panel->activeSelf());
  toykit::RevealWhenPlaying(nullptr);  // a toy without a counter

  // INT_MIN is the hard case for a hand-written conversion: it has no positive counterpart in int,
  // so negating it overflows. It is also the longest text, 11 characters with the sign.
  for (int n : {0, 7, 1234567, -3, INT_MAX, INT_MIN}) {
    toykit::ShowCount(text, n);
    EXPECT_EQ(text->text(), std::to_string(n));
  }
  // A null text is accepted here as well, so toys without a counter need no check of their own.
  toykit::ShowCount(nullptr, 5);
}

TEST_F(ToyKit, FieldChecksLogOneStandardLine) {
  engine::GameObject* g = world.CreateObject("Toy");
  // The parent makes the object's path 'Room/Toy', which shows that the log line carries the full
  // path and not just the name.
  g->SetParent(world.CreateObject("Room"));
  Keeper* k = g->AddComponent<Keeper>();
  engine::Ref<engine::GameObject> empty;
  engine::Ref<engine::GameObject> set(g);
  const std::vector<int> none, some{1};
  // The result is true when the field is usable, and then no line may be logged.
  struct Case {
    bool result;
    const char* logged;  // nullptr: nothing logged
  };
  using toykit::Severity;
  ::testing::internal::CaptureStderr();
  // The checks run while this array is being filled, so the capture has to start before it and be
  // read after it. Calls that name no severity are expected to log as errors.
  const Case cases[] = {
      {toykit::RequireRef(*k, empty, "target", "nothing moves"),
       "[error] Keeper 'Room/Toy': field 'target' is missing; nothing moves"},
      {toykit::RequireRef(*k, set, "target", "nothing moves"), nullptr},
      {toykit::RequireNotEmpty(*k, none, "clips", "it plays silently", Severity::Warning),
       "[warning] Keeper 'Room/Toy': field 'clips' is empty; it plays silently"},
      {toykit::RequireNotEmpty(*k, some, "clips", "it plays silently"), nullptr},
      {toykit::CheckField(*k, false, "profile", "needs at least two points"),
       "[error] Keeper 'Room/Toy': field 'profile' needs at least two points"},
  };
  const std::string log = ::testing::internal::GetCapturedStderr();
  int expectedLines = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.logged == nullptr);
    if (!c.logged) continue;
    ++expectedLines;
    // The added newline pins the end of the line, so extra words after the expected text would
    // fail the check.
    EXPECT_NE(log.find(std::string(c.logged) + "\n"), std::string::npos) << c.logged << "\n" << log;
  }
  // Three of the five checks fail, so exactly three lines are allowed. This catches a passing
  // check that logs, which the loop above skips.
  EXPECT_EQ(static_cast<int>(std::count(log.begin(), log.end(), '\n')), expectedLines) << log;
}

}  // namespace
