// [DiceController] [DiceVelocityCheck] [DiceCheckZoneScript] [DiceNumberCheck]
// [RoundedDie] shakes, throws, rest, the faces read in the zone and the shown sum, in a
// small tray on the whole app with null devices and the fixed 1/60 s clock.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/dice/DiceCheckZoneScript.h"
#include "toys/dice/DiceController.h"
#include "toys/dice/DiceNumberCheck.h"
#include "toys/dice/DiceVelocityCheck.h"
#include "toys/dice/RoundedDie.h"

namespace {

using engine::Vec3;

// A die: a unit box with six face triggers named so that the one on the table gives the
// value on top (side1 on the 3 face (+z), side2 on 2 (+x), side3 on 1 (+y), side4 on 6
// (-y), side5 on 5 (-x), side6 on 4 (-z)).
std::string Die(const char* name, Vec3 at, Vec3 euler) {
  // Writes a vector as a JSON array for the scene text.
  auto v = [](Vec3 p) {
    return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]";
  };
  std::string faces;
  // Each trigger reaches from 0.37 to 0.47 out from the centre, just inside the die's surface at
  // 0.5. On a die lying flat the lowest one spans heights 0.03 to 0.13 and overlaps the zone,
  // whose top is at 0.1, while the side ones start at 0.25 and stay clear of it.
  const struct {
    const char* name;
    Vec3 pos, size;
  } kFaces[] = {{"side1", {0, 0, 0.42f}, {0.5f, 0.5f, 0.1f}},  {"side2", {0.42f, 0, 0}, {0.1f, 0.5f, 0.5f}},
                {"side3", {0, 0.42f, 0}, {0.5f, 0.1f, 0.5f}},  {"side4", {0, -0.42f, 0}, {0.5f, 0.1f, 0.5f}},
                {"side5", {-0.42f, 0, 0}, {0.1f, 0.5f, 0.5f}}, {"side6", {0, 0, -0.42f}, {0.5f, 0.5f, 0.1f}}};
  for (const auto& f : kFaces) {
    if (!faces.empty()) faces += ",";
    faces += std::string(R"({"name": ")") + f.name + R"(", "position": )" + v(f.pos) +
             R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": )" + v(f.size) + "}]}";
  }
  // The Respawn tag lets the dice knock against each other, and the mass of 4 is what the impulse
  // test divides by.
  return std::string(R"({"name": ")") + name + R"(", "tag": "Respawn", "position": )" + v(at) + R"(, "rotation": )" +
         v(euler) + R"(, "components": [
      {"type": "MeshFilter", "mesh": "mesh:cube"}, {"type": "MeshRenderer"}, {"type": "RoundedDie"},
      {"type": "BoxCollider", "size": [1, 1, 1], "bounciness": 0.2},
      {"type": "Rigidbody", "mass": 4, "angularDrag": 0.3}, {"type": "AudioSource", "playOnAwake": false},
      {"type": "DiceVelocityCheck", "audioClips": ["clip:test_knock"]}], "children": [)" +
         faces + "]}";
}

std::string Tray(Vec3 euler1 = Vec3(0), Vec3 euler2 = Vec3(0)) {
  return std::string(R"({"objects": [
  {"name": "Floor", "tag": "Respawn", "position": [0, -0.5, 0], "scale": [12, 1, 14], "components": [{"type": "BoxCollider"}]},
  {"name": "Walls", "children": [
    {"name": "N", "tag": "Respawn", "position": [0, 2, 4.5], "scale": [8, 6, 1], "components": [{"type": "BoxCollider"}]},
    {"name": "S", "tag": "Respawn", "position": [0, 2, -4.5], "scale": [8, 6, 1], "components": [{"type": "BoxCollider"}]},
    {"name": "E", "tag": "Respawn", "position": [3.5, 2, 0], "scale": [1, 6, 10], "components": [{"type": "BoxCollider"}]},
    {"name": "W", "tag": "Respawn", "position": [-3.5, 2, 0], "scale": [1, 6, 10], "components": [{"type": "BoxCollider"}]},
    {"name": "Lid", "position": [0, 5.5, 0], "scale": [8, 1, 10], "components": [{"type": "BoxCollider"}]}]},
  {"name": "Zone", "position": [0, 0, 0], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [6, 0.2, 8]},
    {"type": "DiceCheckZoneScript", "diceNumberCheck": "@Canvas/Result#DiceNumberCheck",
     "diceRb": ["@Dice/Dice1", "@Dice/Dice2"]}]},
  {"name": "Dice", "children": [)") +
         Die("Dice1", Vec3(-1, 0.5f, 0), euler1) + "," + Die("Dice2", Vec3(1, 0.5f, 0), euler2) + R"(]},
  {"name": "Controller", "components": [{"type": "DiceController", "ShakeDetectionThreshold": 2.0,
    "MinShakeInterval": 1.0, "shakeTutObj": "@Canvas/shakeTutObj", "dices": ["@Dice/Dice1", "@Dice/Dice2"]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "shakeTutObj", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
    {"name": "Result", "components": [{"type": "RectTransform"}, {"type": "DiceNumberCheck",
      "text": "@Canvas/Result/diceNumberText#Text"}], "children": [
      {"name": "diceNumberText", "active": false, "components": [{"type": "RectTransform"}, {"type": "Text"}]}]}]}
]})";
}

class DiceTray : public ::testing::Test {
 protected:
  // Every test calls this first, since the pointers below are null until it has run. The angles
  // turn the dice at the start; with none given both lie with the 1 on top.
  void Open(Vec3 euler1 = Vec3(0), Vec3 euler2 = Vec3(0), bool playing = true) {
    app = toytest::MakeApp({.seed = 11});
    // The dice name this clip in their audioClips, so it is created before the scene text is
    // loaded.
    engine::CreateClip("test_knock", 8000, 1, std::vector<float>(8000, 0.1f));
    ASSERT_TRUE(world().scenes().LoadSceneFromText("Dice_Tray", Tray(euler1, euler2)));
    toytest::HandOver(playing);
    app->Frames(2);
    controller = DiceController::instance.get();
    zone = DiceCheckZoneScript::instance.get();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(zone, nullptr);
    show = zone->diceNumberCheck.get();
    ASSERT_NE(show, nullptr);
    for (int i = 0; i < 2; ++i) {
      // The order follows the dices list in the scene text, so index 0 is Dice1 here and dice1Num
      // in the zone.
      die[i] = controller->dices[size_t(i)].get();
      ASSERT_NE(die[i], nullptr);
      rb[i] = die[i]->GetComponent<engine::Rigidbody>();
      check[i] = die[i]->GetComponent<DiceVelocityCheck>();
    }
    app->Frames(90);  // every die comes to rest
  }
  engine::World& world() { return app->world(); }
  // Holds the reading for exactly one frame and then lays the device flat again. That frame has
  // already run on return, so callers can look at counts and velocities straight away.
  void Shake(Vec3 g) {
    app->scripted().Tilt(g);
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Tilt(Vec3(0, 0, -1));
  }
  // Counts real time in frames of 1/60 s, rounded to the nearest: 0.55 s is 33 frames. A changed
  // time scale does not alter the number of frames.
  void Seconds(float s) { app->Frames(int(std::lround(s * 60.0f))); }
  bool TextShown() const { return show->text->gameObject()->activeInHierarchy(); }
  int Top(int i) const {
    const Vec3 up = die[i]->transform().InverseTransformDirection(Vec3(0, 1, 0));
    return RoundedDie::PipsFacing(up);
  }
  // Runs until a sum is shown (at most `seconds`); the faces on top at that moment.
  bool UntilShown(float seconds, int& top1, int& top2) {
    // The tops are taken in the very frame the text appears, so they belong to the sum shown. When
    // time runs out both outputs are left as they were.
    for (int f = 0; f < int(seconds * 60); ++f) {
      app->Frame(engine::App::kScriptFrame);
      if (TextShown()) {
        top1 = Top(0), top2 = Top(1);
        return true;
      }
    }
    return false;
  }

  // The app owns the world, and the raw pointers below point into its scene, so they are good only
  // while it lives.
  std::unique_ptr<engine::App> app;
  DiceController* controller = nullptr;
  DiceCheckZoneScript* zone = nullptr;
  DiceNumberCheck* show = nullptr;
  engine::GameObject* die[2] = {};
  engine::Rigidbody* rb[2] = {};
  DiceVelocityCheck* check[2] = {};
};

// The expected value is 7 minus the pips on the named side: side1 sits on the 3, so resting on it
// gives 4.
TEST(DiceFaces, TheFaceOnTheTableNamesTheOneOnTop) {
  struct Case {
    const char* name;
    int value;
  };
  // Names must match exactly, case included; 0 stands for no face, as for the die's own name.
  const Case cases[] = {{"side1", 4}, {"side2", 5}, {"side3", 6}, {"side4", 1}, {"side5", 2},
                        {"side6", 3}, {"Side1", 0}, {"side7", 0}, {"", 0},      {"Dice1", 0}};
  for (const Case& c : cases) EXPECT_EQ(DiceCheckZoneScript::FaceValue(c.name), c.value) << c.name;
  EXPECT_EQ(DiceCheckZoneScript::FaceValue("side4") + DiceCheckZoneScript::FaceValue("side6"), 4);
}

TEST(RoundedDieMesh, OppositeFacesAddUpToSevenAndTheSurfaceIsRounded) {
  const Vec3 axes[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (Vec3 a : axes) EXPECT_EQ(RoundedDie::PipsFacing(a) + RoundedDie::PipsFacing(-a), 7);
  // Eight steps give 9 x 9 points a face. Faces share no vertices, as each has its own atlas cell,
  // hence six full grids.
  engine::MeshPtr m = RoundedDie::Build(RoundedDie::kEdgeRadius, 8);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->vertexCount(), 6u * 9u * 9u);
  // With a radius of 0.14 a corner lies at 0.36 x sqrt(3) + 0.14, about 0.764 from the centre,
  // well under the limit of 0.816.
  float farthest = 0.0f;
  for (const Vec3& p : m->vertices()) {
    EXPECT_LE(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 0.5f + 1e-5f);
    farthest = std::max(farthest, glm::length(p));
  }
  // A sharp cube's corner is sqrt(3)/2 = 0.866 from the centre; rounding pulls it in.
  EXPECT_LT(farthest, 0.866f - 0.05f);
  // Every triangle winds so that its face points out of the die.
  const auto& v = m->vertices();
  const auto& idx = m->indices();
  int inward = 0;
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const Vec3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
    const Vec3 e = glm::cross(b - a, c - a);
    // The die is convex around the origin, so a triangle's centroid serves as its outward
    // direction. Slivers with next to no area are skipped because rounding decides their normal.
    if (glm::length(e) > 1e-7f && glm::dot(e, (a + b + c) / 3.0f) < 0.0f) ++inward;
  }
  EXPECT_EQ(inward, 0);
}

TEST_F(DiceTray, WeakEarlyOrBrokenShakesDoNothing) {
  Open();
  EXPECT_TRUE(controller->shakeTutObj->activeSelf()) << "the hint shows until the first shake";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first reading is about 1.85 g, under the scene's threshold of 2.0. The second has a strong
  // y that would pass alone, so the NaN beside it must be what stops it.
  for (Vec3 g : {Vec3(1.2f, 1.0f, -1.0f), Vec3(nan, 3.0f, 0.0f)}) {
    Shake(g);
    app->Frames(2);
    EXPECT_EQ(controller->shakes(), 0);
    EXPECT_TRUE(controller->firstGame);
    EXPECT_FALSE(check[0]->isRolling);
  }
  Shake(Vec3(2.0f, 1.0f, -1.0f));  // 2.45 g
  EXPECT_EQ(controller->shakes(), 1);
  EXPECT_FALSE(controller->firstGame);
  EXPECT_FALSE(controller->shakeTutObj->activeSelf());

  // Less than MinShakeInterval of real time later, even with the game clock slowed down.
  world().SetTimeScale(0.25f);
  Seconds(0.5f);
  Shake(Vec3(2.5f, 1.0f, -1.0f));
  EXPECT_EQ(controller->shakes(), 1) << "too early";
  // The next shake comes only about 0.57 s after the refused one, so its success also shows that a
  // refused shake does not restart the interval.
  Seconds(0.55f);  // 1.05 s of real time since the first shake, 0.26 s of game time
  Shake(Vec3(2.5f, 1.0f, -1.0f));
  EXPECT_EQ(controller->shakes(), 2) << "the interval is real time";
  world().SetTimeScale(1.0f);
}

TEST_F(DiceTray, BothDiceGetTheSameImpulseAndHugeShakesAreCapped) {
  Open();
  Shake(Vec3(2.0f, 1.5f, -1.0f));
  // Read right after the single frame of the shake, before the dice can hit anything that would
  // make their speeds differ. The expected velocity is (7.5, 5.625, -3.75).
  const Vec3 v0 = rb[0]->velocity(), v1 = rb[1]->velocity();
  EXPECT_NEAR(glm::length(v0 - v1), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(v0 - Vec3(2.0f, 1.5f, -1.0f) * 15.0f / 4.0f), 0.0f, 0.2f) << "a x 15 on a die of mass 4";

  // Longer than the MinShakeInterval of 1.0, or the huge shake would be refused for being early
  // and the cap never tried.
  Seconds(1.2f);
  Shake(Vec3(1e6f, 0, 0));
  EXPECT_EQ(controller->shakes(), 2);
  // Uncapped, this reading would give 3.75 million units a second. The extra 15 leaves room for
  // speed the die already had.
  EXPECT_LE(glm::length(rb[0]->velocity()), DiceController::kMaxShake * 15.0f / 4.0f + 15.0f);
  Seconds(4.0f);
  // The limits are the inner faces of the walls and the top of the floor, so a die pushed through
  // any of them fails here.
  for (int i = 0; i < 2; ++i) {
    const Vec3 p = die[i]->transform().position();
    EXPECT_TRUE(engine::IsFinite(p));
    EXPECT_LT(std::abs(p.x), 3.0f);
    EXPECT_LT(std::abs(p.z), 4.0f);
    EXPECT_GT(p.y, 0.0f) << "still in the tray";
  }
}

// Both dice lie flat with a face in the zone, so only the missing first shake holds the result
// back.
TEST_F(DiceTray, RestingDiceShowNoResultBeforeTheFirstShake) {
  Open(Vec3(0), Vec3(0));
  Seconds(2.0f);
  EXPECT_FALSE(TextShown());
  EXPECT_EQ(show->displays(), 0);
}

// Three throws in a row show that each result leaves the dice and the zone ready for another.
TEST_F(DiceTray, AShakeEndsInTheSumOfTheFacesOnTopShownForOneAndAHalfSecondsWithTheDiceFrozen) {
  Open();
  const Vec3 throws[] = {{2.2f, 1.8f, -1.0f}, {-2.0f, 2.5f, 0.5f}, {1.0f, 2.6f, 1.5f}};
  for (const Vec3& g : throws) {
    Shake(g);
    int top1 = 0, top2 = 0;
    ASSERT_TRUE(UntilShown(10.0f, top1, top2)) << "no result";
    EXPECT_EQ(show->text->text(), std::to_string(top1 + top2));
    // Kinematic dice cannot roll off the faces whose sum is on screen.
    EXPECT_TRUE(rb[0]->isKinematic() && rb[1]->isKinematic()) << "frozen while shown";
    EXPECT_TRUE(zone->startAnim);
    // This wait and the next end at 1.4 s and 1.6 s, on either side of the 1.5 s display.
    Seconds(1.4f);
    EXPECT_TRUE(TextShown());
    Seconds(0.2f);
    EXPECT_FALSE(TextShown()) << "hidden after 1.5 s";
    EXPECT_FALSE(rb[0]->isKinematic() || rb[1]->isKinematic()) << "released";
    EXPECT_EQ(show->diceNumber, 0);
    // The dice rest in the zone all this time, yet startAnim stays set until the next shake and
    // blocks a repeat. The wait also outlasts MinShakeInterval, so the next throw counts.
    Seconds(2.0f);
    EXPECT_FALSE(TextShown()) << "shown once per throw";
  }
  EXPECT_EQ(show->displays(), 3);
}

TEST_F(DiceTray, TheFirstDisplayStartsAtOnceAndLaterOnesAFrameLater) {
  Open(Vec3(0), Vec3(0));
  controller->firstGame = false;  // as a shake would, with the dice left as they lie
  // The dice really lie as 1 and 1, so a sum of 4 can only come from the values written here, and
  // the 2 further down only from a fresh reading.
  zone->dice1Num = 1;
  zone->dice2Num = 3;
  app->Frame(engine::App::kScriptFrame);  // the zone's next physics step hands the sum over
  EXPECT_EQ(show->displays(), 1);
  EXPECT_TRUE(TextShown()) << "same frame";
  EXPECT_EQ(show->text->text(), "4");
  Seconds(1.6f);
  ASSERT_FALSE(TextShown());
  zone->startAnim = false;  // as the next shake clears it; the dice still lie as read (1 and 1)
  // The loop ends in the frame that raises the display count, which the checks after it need in
  // order to tell that frame from the next. The limit of 120 stops a display that never comes from
  // hanging the test.
  int frames = 0;
  while (show->displays() == 1 && frames++ < 120) app->Frame(engine::App::kScriptFrame);
  ASSERT_EQ(show->displays(), 2) << "read again once the released dice rest";
  EXPECT_FALSE(TextShown()) << "not in the frame it was asked for";
  app->Frame(engine::App::kScriptFrame);
  EXPECT_TRUE(TextShown()) << "one frame later";
  EXPECT_EQ(show->text->text(), "2");
}

TEST_F(DiceTray, ADieOnAFaceLessSpotGivesNoResult) {
  // Die 1 stands on an edge, propped by the other die and a wall: no face lies in the zone.
  Open(Vec3(0, 0, 45), Vec3(0));
  // Without this the missing first shake would hide the result and the test would pass for the
  // wrong reason.
  controller->firstGame = false;
  // Half the diagonal of a unit square is 0.707, so the lower edge just touches the floor and the
  // left one stops at -2.997, just short of the wall at -3. The lowest point of a face trigger is
  // then about 0.2 up, above the zone's top at 0.1.
  die[0]->transform().SetPositionAndRotation(Vec3(-2.29f, 0.707f, 0), engine::Euler(Vec3(0, 0, 45)));
  // Kinematic holds the die on its edge, where it would otherwise tip onto a face and be read.
  rb[0]->SetIsKinematic(true);
  Seconds(1.0f);
  // The other die lies flat and can be read, so this also shows that one value alone gives no sum.
  EXPECT_EQ(zone->dice1Num, 0);
  EXPECT_FALSE(TextShown());
}

TEST_F(DiceTray, KnocksOnTheTrayAreHeardAndQuietContactsAreNot) {
  Open();
  // The dice start flat on the floor, so their first contacts stay below kMinKnockSpeed.
  EXPECT_EQ(check[0]->knocks(), 0) << "settling in at the start is silent";
  // The upward part of the throw is 2.8 x 15 / 4 = 10.5 units a second. The lid is silent, so the
  // knocks counted come from the floor, the walls or the other die.
  Shake(Vec3(0.0f, 2.8f, -1.0f));
  Seconds(2.0f);
  EXPECT_GE(check[0]->knocks(), 1);
  EXPECT_GE(check[1]->knocks(), 1);
}

}  // namespace
