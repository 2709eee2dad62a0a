// Dice as a user meets it: opened from the selection screen (a first run and a returning
// user) on the three screen shapes; the shake hint, a shake, the dice coming to rest and
// the sum of the faces on top shown on a card that is on screen, clear of the overlay's
// buttons and the banner; the dice stay in their tray.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/assets/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/dice/DiceCheckZoneScript.h"
#include "toys/dice/DiceController.h"
#include "toys/dice/DiceNumberCheck.h"
#include "toys/dice/RoundedDie.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

constexpr const char* kScene = "Dice_Scene_1";

// World up turned into the die's own space is the direction PipsFacing expects, however the die
// has rolled.
int Top(engine::GameObject* die) {
  return RoundedDie::PipsFacing(die->transform().InverseTransformDirection(Vec3(0, 1, 0)));
}

struct Shape {
  int w, h;
};

class DiceOnScreen : public ::testing::TestWithParam<Shape> {};

// Two throws run in one visit, so the second also proves that the card clears and the dice can be
// thrown again after a result.
TEST_P(DiceOnScreen, AShakeShowsTheSumOfTheFacesOnTopOnACardClearOfTheOverlay) {
  const Shape s = GetParam();
  auto app = toytest::MakeApp({.seed = 14, .width = s.w, .height = s.h, .acceptTerms = false});
  ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
  DiceController* controller = DiceController::instance.get();
  ASSERT_NE(controller, nullptr);
  app->Frames(2);
  ASSERT_TRUE(controller->shakeTutObj->activeInHierarchy()) << "the hint invites a shake";

  Vec4 back, banner, hint;
  ASSERT_TRUE(toytest::ScreenRect(*app, app->world().Find("Overlay/UI_Btns/backBtn"), back));
  // A rect holds x, y, width and height with y growing upwards, so this is the banner's top edge,
  // or the bottom of the screen when there is no banner.
  const float floor =
      toytest::ScreenRect(*app, app->world().Find("AdLayer/AdBanner"), banner) ? banner.y + banner.w : 0.0f;
  ASSERT_TRUE(toytest::ScreenRect(*app, controller->shakeTutObj.get(), hint));
  EXPECT_GE(hint.y, floor) << "the hint sits above the banner";

  // Both dice in the picture, between the banner and the overlay's buttons.
  engine::Camera* cam = engine::Camera::main(app->world());
  // Only the centres of the dice are tested, once before any throw and again with each result.
  auto expectInView = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& d : controller->dices) {
      const Vec3 p = cam->WorldToScreenPoint(d->transform().position());
      EXPECT_GT(p.x, 0.0f);
      EXPECT_LT(p.x, float(s.w));
      EXPECT_GT(p.y, floor);
      EXPECT_LT(p.y, back.y);
    }
  };
  expectInView("at the start");

  DiceNumberCheck* show = DiceCheckZoneScript::instance->diceNumberCheck.get();
  ASSERT_NE(show, nullptr);
  for (int throwNo = 0; throwNo < 2; ++throwNo) {
    SCOPED_TRACE(throwNo);
    // The readings are about 3.0 g and 2.9 g, with x reversed so that the two throws go to
    // different sides.
    app->scripted().Tilt(throwNo == 0 ? Vec3(2.3f, 1.7f, -1.0f) : Vec3(-1.9f, 2.2f, 0.4f));
    app->Frame(engine::App::kScriptFrame);
    // The strong reading lasts a single frame; going back to a device lying flat keeps it from
    // counting as further shaking.
    app->scripted().Tilt(Vec3(0, 0, -1));
    EXPECT_FALSE(controller->shakeTutObj->activeSelf()) << "the hint goes with the first shake";
    bool shown = false;
    // At most 12 s at 60 frames a second. The loop stops on the first frame that shows the sum, so
    // the faces are read while the card is up.
    for (int f = 0; f < 60 * 12 && !shown; ++f) {
      app->Frame(engine::App::kScriptFrame);
      shown = show->text->gameObject()->activeInHierarchy();
    }
    ASSERT_TRUE(shown) << "the dice came to rest and their sum showed";
    // The tops come from the dice's rotation and not from the zone that produced the text, so the
    // two ways of reading a die check each other.
    const int sum = Top(controller->dices[0].get()) + Top(controller->dices[1].get());
    EXPECT_EQ(show->text->text(), std::to_string(sum));
    Vec4 card;
    ASSERT_TRUE(toytest::ScreenRect(*app, show->backdrop.get(), card));
    EXPECT_GE(card.x, 0.0f);
    EXPECT_LE(card.x + card.z, float(s.w));
    EXPECT_GE(card.y, floor);
    EXPECT_LE(card.y + card.w, back.y) << "the card is below the overlay's buttons";
    expectInView("at rest");
    // The sum stays up for 1.5 s, so 1.6 s is just past its end; the half second after that lets
    // the released dice settle before the next throw.
    toytest::RunSeconds(*app, 1.6f);
    EXPECT_FALSE(show->text->gameObject()->activeInHierarchy());
    toytest::RunSeconds(*app, 0.5f);
  }
}

// The name generator gives suffixes such as 1080x2340, using only letters and digits as gtest
// requires of test names.
INSTANTIATE_TEST_SUITE_P(Shapes, DiceOnScreen,
                         ::testing::Values(Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

// Both runs use one data directory, so the second starts with whatever the first one saved.
TEST(DiceReturningUser, TheHintShowsAgainOnEveryVisitUntilItsFirstShake) {
  const auto dir = toytest::FreshDir("dice-returning");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run" : "returning user");
    // The app belongs to the loop body, so it is destroyed before the next run opens the same
    // directory.
    auto app = toytest::MakeApp({.seed = 15, .dataDir = dir.string(), .acceptTerms = false});
    ASSERT_TRUE(toytest::OpenFromSelection(*app, kScene));
    app->Frames(2);
    DiceController* controller = DiceController::instance.get();
    ASSERT_NE(controller, nullptr);
    // This has to hold in the second run too: a shake in an earlier visit must not be remembered.
    EXPECT_TRUE(controller->firstGame);
    EXPECT_TRUE(controller->shakeTutObj->activeInHierarchy());
    app->scripted().Tilt(Vec3(2.5f, 1.5f, -1.0f));
    app->Frame(engine::App::kScriptFrame);
    app->scripted().Tilt(Vec3(0, 0, -1));
    EXPECT_FALSE(controller->firstGame);
    EXPECT_FALSE(controller->shakeTutObj->activeSelf());
    toytest::RunSeconds(*app, 1.0f);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
