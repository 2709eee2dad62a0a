// Paper shredder through its real scene: the whole app on null devices, the fixed 1/60 s
// clock, a scripted finger on the sheet, and gallery answers queued on the picker.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/App.h"
#include "engine/app/Script.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/ui/RectTransform.h"
#include "shell/ButtonClickScript.h"
#include "shell/testkit/ToyTestKit.h"
#include "toys/paper_shredder/ButtonClick.h"
#include "toys/paper_shredder/DragPaper.h"
#include "toys/paper_shredder/ShreddedController.h"
#include "toys/paper_shredder/ShreddedPieceHandler.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using Shredder::DragPaper;

constexpr const char* kScene = "PaperShredder_Scene_1";

// A PNG of w x h in one colour.
std::string WritePng(const std::filesystem::path& dir, const char* name, int w, int h) {
  engine::TexturePtr t = engine::Texture::Create(w, h, engine::Color(0.9f, 0.3f, 0.2f, 1.0f));
  std::string path = (dir / name).string();
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_TRUE(t && t->SavePNG(path));
  return path;
}

// Each test gets its own app, scene and scratch folder, so the time scale, the heap and the picked
// pictures start afresh.
class PaperShredderScene : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = toytest::FreshDir("shredder");
    app = toytest::MakeApp({.seed = 3});
    ASSERT_TRUE(toytest::LoadScene(*app, kScene));
    toytest::HandOver(true);
    app->Frames(2);
    paper = app->world().Find("Papers/Paper")->GetComponent<DragPaper>();
    heap = ShreddedPieceHandler::instance.get();
    buttons = app->world().FindObjectOfType<ButtonClick>();
    ASSERT_TRUE(paper && heap && buttons);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  Vec2 OnScreen(const Vec3& world) const {
    Vec3 s = engine::Camera::main(app->world())->WorldToScreenPoint(world);
    return Vec2(s.x, s.y);
  }
  Vec2 SheetOnScreen() const { return OnScreen(paper->transform().position()); }
  // Aims at where the sheet is now, so it also catches a sheet that is gliding or falling. The
  // finger stays down until Release.
  void Press() {
    app->scripted().Press(SheetOnScreen());
    app->Frame(engine::App::kScriptFrame);
  }
  // The held finger moved down by `pixels` over `frames` frames.
  void DragDown(float pixels, int frames) {
    // The position is read once and then carried in p, so the steps add up exactly: 15 pixels over
    // 3 frames move 5 pixels a frame. Screen y grows upwards, hence the subtraction.
    Vec2 p = app->world().input().mousePosition();
    for (int i = 0; i < frames; ++i) {
      p.y -= pixels / float(frames);
      app->scripted().Move(p);
      app->Frame(engine::App::kScriptFrame);
    }
  }
  // Lets go exactly where the finger is, so the release itself adds no movement.
  void Release() {
    app->scripted().Release(app->world().input().mousePosition());
    app->Frame(engine::App::kScriptFrame);
  }
  // Drags the sheet down until it enters the slot; false if it never does.
  bool ShredIt() {
    Press();
    // Stops on the first frame that sets shredd, after at most 60 x 20 = 1200 pixels. The finger
    // is still down on return; a test that needs it lifted calls Release itself.
    for (int i = 0; i < 60 && !paper->shredd; ++i) DragDown(20.0f, 1);
    return paper->shredd;
  }
  int ShownShreds() const { return heap->ShownCount(); }
  engine::MaterialPtr Mat(const engine::MaterialAsset& a) const { return engine::MaterialById(a.id); }
  // Null means blank paper, which is how the reset tests recognise a cleared sheet. The material
  // is looked up anew on each call, so the answer is never a remembered one.
  engine::TexturePtr SheetPicture() const { return Mat(buttons->paperMat)->GetTexture(ButtonClick::kSheetTexture); }
  engine::TexturePtr StackPicture() const { return Mat(buttons->paperStackMat)->mainTexture(); }
  void Pick(const std::string& path) {
    // The answer has to be waiting in the queue before the button asks the gallery for a picture.
    // An empty path stands for a cancelled pick.
    engine::Device::Gallery().QueueAnswer(path);
    ButtonClickScript::OnAbstractButtonClick();
    app->Frames(2);
  }

  std::filesystem::path dir;
  std::unique_ptr<engine::App> app;
  // These three point into the world that app owns, so they must not be used once app is gone.
  DragPaper* paper = nullptr;
  ShreddedPieceHandler* heap = nullptr;
  ButtonClick* buttons = nullptr;
};

TEST_F(PaperShredderScene, PressLiftsTheSheetAndReleaseAboveTheSlotGlidesItBack) {
  // The sheet's originalPos is compared with its local position, whereas a shred's originalPos is
  // a world position.
  const Vec3 rest = paper->originalPos;
  Press();
  EXPECT_FALSE(paper->mouseUp);
  EXPECT_TRUE(paper->setPaper);
  EXPECT_NEAR(glm::length(paper->transform().localPosition() - DragPaper::kHeldPosition), 0.0f, 1e-4f);
  DragDown(15.0f, 3);
  EXPECT_FALSE(paper->shredd) << "a short drag stays above the slot";
  // Kept because letting go should change the height at once but leave x nearly alone.
  const float x = paper->transform().localPosition().x;
  Release();
  EXPECT_TRUE(paper->mouseUp);
  EXPECT_NEAR(paper->transform().localPosition().y, DragPaper::kReleasedHeight, 0.05f)
      << "dropped to 0.9, then gliding";
  EXPECT_NEAR(paper->transform().localPosition().x, x, 0.02f);

  // Pressing again during the glide takes it back into the held pose.
  app->Frames(10);
  // Proves the glide is still under way; had it ended, the press below would only repeat the first
  // one.
  ASSERT_TRUE(paper->setPaper);
  Press();
  EXPECT_NEAR(glm::length(paper->transform().localPosition() - DragPaper::kHeldPosition), 0.0f, 1e-4f);
  Release();
  // The glide ends on the sheet's angle, not on its position, so the resting place is checked
  // below with a loose 0.05.
  toytest::RunSeconds(*app, 2.5f);
  EXPECT_FALSE(paper->setPaper) << "the glide ended";
  EXPECT_LT(glm::length(paper->transform().localPosition() - rest), 0.05f) << "back at its resting place";
  EXPECT_FALSE(paper->shredd);
  EXPECT_EQ(ShownShreds(), 0);
  EXPECT_FLOAT_EQ(app->world().time().timeScale, 1.0f);
}

TEST_F(PaperShredderScene, OnlyTheFingersHeightMovesTheSheet) {
  Press();
  // Without this wait, the sheet still catching up with the finger would be mistaken for a
  // response to the moves below.
  app->Frames(20);  // the sheet settles at the finger's height
  const Vec3 start = paper->transform().position();
  Vec2 p = app->world().input().mousePosition();
  for (int i = 0; i < 10; ++i) {
    // Ten steps add up to 300 pixels left and only 20 up, so a sheet that followed the finger
    // sideways would clearly break the x check.
    p += Vec2(-30.0f, 2.0f);  // far to the left, a little up
    app->scripted().Move(p);
    app->Frame(engine::App::kScriptFrame);
  }
  const Vec3 now = paper->transform().position();
  EXPECT_NEAR(now.x, start.x, 0.01f);
  EXPECT_NEAR(now.z, start.z, 0.01f);
  EXPECT_GT(now.y, start.y) << "the small upward move is followed";
}

TEST_F(PaperShredderScene, TheSlotStartsSlowMotionThatLastsUntilTheFloorAndReleaseChangesNothing) {
  ASSERT_TRUE(ShredIt());
  // The finger is still down here: entering the slot takes the sheet out of the finger's hold by
  // itself, which is why the later release has nothing left to do.
  EXPECT_TRUE(paper->mouseUp);
  EXPECT_FALSE(paper->setPaper);
  EXPECT_FLOAT_EQ(app->world().time().timeScale, DragPaper::kShredTimeScale);
  Release();
  EXPECT_TRUE(paper->shredd) << "letting go while shredding changes nothing";
  app->Frames(5);
  EXPECT_TRUE(paper->audPlayed);
  EXPECT_TRUE(app->world().Find("PaperParticles") != nullptr) << "the particles show";
  const int shownEarly = ShownShreds() + heap->shreddedCount;
  EXPECT_GT(shownEarly, 0);

  // Falls (slowly) until it meets the floor; the speed stays slow the whole way.
  int frames = 0;
  // This clock is the scaled one; the real time is counted in frames of 1/60 s.
  const double gameStart = app->world().time().time;
  float lastY = paper->transform().position().y;
  // The cap of 1200 frames, 20 s of real time, turns a sheet that never lands into a failed
  // assertion below instead of an endless loop.
  while (paper->shredd && frames < 1200) {
    EXPECT_FLOAT_EQ(app->world().time().timeScale, DragPaper::kShredTimeScale);
    app->Frame(engine::App::kScriptFrame);
    ++frames;
    // On the landing frame the sheet jumps back up to its resting place, so the height may only be
    // compared while it is still shredding.
    if (paper->shredd) {
      EXPECT_LE(paper->transform().position().y, lastY + 1e-4f);
      lastY = paper->transform().position().y;
    }
  }
  ASSERT_FALSE(paper->shredd) << "the sheet reached the floor";
  EXPECT_GT(frames, 10);
  // For example, 300 frames are 5 s of real time and must give 1 s of game time. The tolerance is
  // slightly more than one frame at full speed, 1/60 s.
  EXPECT_NEAR(app->world().time().time - gameStart, frames / 60.0 * DragPaper::kShredTimeScale, 0.02)
      << "game time ran at a fifth of real time for the whole fall";
  EXPECT_FLOAT_EQ(app->world().time().timeScale, 1.0f);
  // Much tighter than after a glide, because the floor puts the sheet straight back.
  EXPECT_NEAR(glm::length(paper->transform().localPosition() - paper->originalPos), 0.0f, 1e-3f);
  EXPECT_TRUE(paper->mouseUp);
  EXPECT_FALSE(paper->audPlayed);
  // The object is expected to be inactive now, so it needs the lookup that includes inactive ones.
  EXPECT_FALSE(app->world().FindIncludingInactive("PaperParticles")->activeSelf());
}

TEST_F(PaperShredderScene, PressingTheFallingSheetHoldsItWhileShredsKeepComing) {
  ASSERT_TRUE(ShredIt());
  Release();
  app->Frames(3);
  Press();
  EXPECT_TRUE(paper->shredd);
  EXPECT_FALSE(paper->mouseUp);
  // A length cannot be negative, so this accepts anything up to 0.11 from the held pose, where a
  // press on the resting sheet is held to 1e-4.
  EXPECT_NEAR(glm::length(paper->transform().localPosition() - DragPaper::kHeldPosition), 0.05f, 0.06f);
  const int before = heap->shreddedCount;
  app->Frames(3);
  // Compared for a difference and not for growth, because the count falls back to zero when the
  // heap fills up and empties.
  EXPECT_NE(heap->shreddedCount, before) << "shreds keep appearing while held";
  EXPECT_FLOAT_EQ(app->world().time().timeScale, DragPaper::kShredTimeScale);
}

TEST_F(PaperShredderScene, PickingWhileShreddingStopsItAndTheShredsStay) {
  const std::string photo = WritePng(dir, "photo.png", 64, 48);
  ASSERT_TRUE(ShredIt());
  // A few frames of shredding give the heap something that the pick could wrongly clear.
  app->Frames(4);
  const int shown = ShownShreds();
  ASSERT_GT(shown, 0);
  Pick(photo);
  EXPECT_FALSE(paper->shredd);
  // An exact match: the pick must neither empty the heap nor let it grow during the two frames
  // that Pick runs.
  EXPECT_EQ(ShownShreds(), shown);
  EXPECT_NE(SheetPicture(), nullptr);
}

TEST_F(PaperShredderScene, ALargePhotoIsScaledTo512AndASecondPickReplacesIt) {
  const std::string big = WritePng(dir, "big.png", 1600, 1200);
  const std::string tall = WritePng(dir, "tall.png", 300, 900);
  Pick(big);
  ASSERT_NE(SheetPicture(), nullptr);
  // The longer side becomes 512 and the other keeps the proportion: 1200 x 512 / 1600 = 384.
  EXPECT_EQ(SheetPicture()->width(), 512);
  EXPECT_EQ(SheetPicture()->height(), 384);
  // The texture pointers are compared, so both materials must share one texture; two equal copies
  // would fail.
  EXPECT_EQ(StackPicture(), SheetPicture()) << "the stack shows the same picture";
  Pick(tall);
  ASSERT_NE(SheetPicture(), nullptr);
  // 300 x 512 / 900 is 170.67, so this also pins down that the shorter side is rounded and not cut
  // off to 170.
  EXPECT_EQ(SheetPicture()->width(), 171);
  EXPECT_EQ(SheetPicture()->height(), 512);
  EXPECT_EQ(StackPicture(), SheetPicture());
}

TEST_F(PaperShredderScene, ResetAfterAPickShowsBlankPaperAndNoShreds) {
  Pick(WritePng(dir, "photo.png", 40, 40));
  ASSERT_TRUE(ShredIt());
  Release();
  for (int i = 0; i < 1200 && paper->shredd; ++i) app->Frame(engine::App::kScriptFrame);
  ASSERT_FALSE(paper->shredd);
  // The shreds outlast the sheet's fall, so the reset below really has something to clear.
  ASSERT_GT(ShownShreds(), 0);
  ButtonClickScript::OnResetButtonClick();
  app->Frames(2);
  EXPECT_EQ(SheetPicture(), nullptr);
  EXPECT_EQ(StackPicture(), nullptr);
  EXPECT_EQ(ShownShreds(), 0);
  EXPECT_EQ(heap->shreddedCount, 0);
}

TEST_F(PaperShredderScene, ResetMidShredEmptiesTheHeapAndTheSheetFinishesItsFall) {
  ASSERT_TRUE(ShredIt());
  app->Frames(5);
  ButtonClickScript::OnResetButtonClick();
  // Checked before another frame runs: the sheet is still shredding, and the next frame could
  // already show a new shred.
  EXPECT_EQ(ShownShreds(), 0);
  EXPECT_TRUE(paper->shredd) << "the sheet goes on through the shredder";
  for (int i = 0; i < 1200 && paper->shredd; ++i) app->Frame(engine::App::kScriptFrame);
  EXPECT_FALSE(paper->shredd);
  EXPECT_FLOAT_EQ(app->world().time().timeScale, 1.0f);
}

// The shreds' bodies are made with the scene and reused: a whole heap shown, emptied and
// refilled keeps the same bodies; hidden shreds are undrawn and asleep far below, and a
// shred shows at its own place in the bin.
TEST_F(PaperShredderScene, ShredsReuseTheirBodiesAndHiddenOnesSleepOutOfSight) {
  engine::PhysicsWorld* physics = engine::PhysicsWorld::Of(app->world());
  ASSERT_NE(physics, nullptr);
  // The baseline for the whole test; showing, emptying and resetting must leave this number
  // unchanged.
  const int bodies = physics->stats().bodies;
  ASSERT_GE(heap->paperShreds.size(), 10u);
  struct Shred {
    ShreddedController* c;
    engine::Rigidbody* rb;
    engine::Renderer* draw;
  };
  // The component pointers are collected once and used to the end, so the later checks look at the
  // very objects the scene started with.
  std::vector<Shred> shreds;
  for (auto& ref : heap->paperShreds) {
    engine::GameObject* g = ref.get();
    ASSERT_NE(g, nullptr);
    shreds.push_back({g->GetComponent<ShreddedController>(), g->GetComponent<engine::Rigidbody>(),
                      g->GetComponent<engine::Renderer>()});
    ASSERT_TRUE(shreds.back().c && shreds.back().rb && shreds.back().draw) << g->Path();
    // All shreds are still hidden here, so their bodies exist before any of them has been shown.
    ASSERT_TRUE(shreds.back().rb->isInPhysics()) << "made with the scene: " << g->Path();
  }
  auto checkHidden = [&](const char* when) {
    for (const Shred& s : shreds) {
      // Shown shreds are passed over, so the same check serves an empty heap and a partly filled
      // one.
      if (s.c->shown()) continue;
      EXPECT_FALSE(s.draw->enabled()) << when;
      EXPECT_TRUE(s.rb->IsSleeping()) << when;
      // Half of the 60 m parking drop is enough to count as parked, which leaves room for a body
      // that moved a little before it fell asleep.
      EXPECT_LT(s.c->transform().position().y, s.c->originalPos.y - ShreddedController::kParkDrop * 0.5f) << when;
    }
  };
  checkHidden("at start");
  ASSERT_EQ(ShownShreds(), 0);
  // Fill the heap until it empties, then once more partly.
  bool emptied = false;
  // Calls the heap directly, without a sheet. Random draws repeat, so filling takes far more calls
  // than there are shreds: ten need about 29 on average, 10 x (1 + 1/2 + ... + 1/10). The bound
  // only stops a heap that never empties.
  for (int i = 0; i < 5000 && !(emptied && ShownShreds() >= 3); ++i) {
    const int before = ShownShreds();
    heap->EnablePiece();
    // Only emptying lowers the number shown, and it happens inside the call, so a drop between the
    // two readings marks it.
    if (ShownShreds() < before) emptied = true;
    app->Frame(engine::App::kScriptFrame);
    // Tested after every frame, so a body made and freed again between two stages of the test
    // would show up too.
    EXPECT_EQ(physics->stats().bodies, bodies);
  }
  ASSERT_TRUE(emptied);
  app->Frames(5);  // parked shreds fall asleep within a few steps
  checkHidden("after a refill");
  for (const Shred& s : shreds) {
    if (!s.c->shown()) continue;
    EXPECT_TRUE(s.draw->enabled());
    EXPECT_LT(glm::length(s.c->transform().position() - s.c->originalPos), 0.5f)
        << "a shown shred lies in the bin where it started";
  }
  ButtonClickScript::OnResetButtonClick();
  app->Frames(3);
  EXPECT_EQ(ShownShreds(), 0);
  checkHidden("after the reset");
  EXPECT_EQ(physics->stats().bodies, bodies);
}

// The demo's sample photo is named by the script as a generated picture; it is found
// from wherever the app runs, not only from the build's demo folder.
TEST_F(PaperShredderScene, AScriptedGeneratedPictureIsFoundFromAnyWorkingFolder) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The scratch folder holds no pictures at this point, so a search relative to the working folder
  // would find nothing.
  std::filesystem::current_path(dir);
  engine::Script script;
  std::string error;
  // The script line takes the place of the queued answer in Pick; the button is then pressed in
  // the same way.
  ASSERT_TRUE(engine::ParseScript("gallery sprite:shredder_sample_photo\n", "t", script, error)) << error;
  EXPECT_EQ(app->RunScript(script), 0);
  ButtonClickScript::OnAbstractButtonClick();
  app->Frames(2);
  // The working folder belongs to the whole process, so it goes back before the picture is checked
  // and before TearDown deletes the folder it was set to.
  std::filesystem::current_path(before);
  ASSERT_NE(SheetPicture(), nullptr);
  // The sample is generated at 640 x 480, so a scripted picture has to be scaled down like a
  // picked one.
  EXPECT_LE(std::max(SheetPicture()->width(), SheetPicture()->height()), ButtonClick::kMaxPictureSize);
  EXPECT_EQ(StackPicture(), SheetPicture());
}

TEST_F(PaperShredderScene, BadGalleryAnswersAreLoggedAndChangeNothing) {
  const std::string good = WritePng(dir, "good.png", 32, 32);
  Pick(good);
  // A good picture is put in place first, so that a bad answer which clears the sheet is noticed
  // as well as one that replaces it.
  const engine::TexturePtr before = SheetPicture();
  ASSERT_NE(before, nullptr);

  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // picked.
  std::ofstream(dir / "notes.png") << "this is not a picture";
  {
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the beginning of a real PNG and drops the rest, so the file starts out like a picture
    // but its data runs out.
    std::ofstream(dir / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  {
    // A real PNG header that claims 10,000 x 10,000 pixels.
    engine::TexturePtr t = engine::Texture::Create(1, 1);
    std::vector<uint8_t> png = t->EncodePNG();
    // PNG stores its numbers with the highest byte first: 10000 becomes the bytes 0, 0, 39, 16.
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk name,
    // so it is at offset 16, with the height at 20. At four bytes a pixel the claimed picture
    // would need 400 MB, although the file is tiny.
    put32(16, 10000);
    put32(20, 10000);
    std::ofstream(dir / "huge.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  const std::string gone = WritePng(dir, "gone.png", 16, 16);
  // Written and then removed, so the path is well formed and only the file is absent.
  std::filesystem::remove(gone);

  const struct {
    std::string path;
    const char* logged;
  } cases[] = {
      {(dir / "notes.png").string(), "Couldn't load texture from "},
      {(dir / "cut.png").string(), "Couldn't load texture from "},
      {(dir / "huge.png").string(), "Couldn't load texture from "},
      {gone, "not found"},
      {"", "Image path: "},  // cancelled
  };
  for (const auto& c : cases) {
    // Three cases expect the same text, so a message left over from an earlier one would otherwise
    // let a silent failure pass.
    engine::LogClearRecent();
    Pick(c.path);
    const std::string log = engine::LogRecent(64);
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.path << "\n" << log;
    EXPECT_EQ(SheetPicture(), before) << c.path;
    EXPECT_EQ(StackPicture(), before) << c.path;
  }
}

// Runs the heap's counting on bare shreds that have neither a renderer nor a body, so
// ShreddedController works through its null checks here.
TEST(ShreddedPieceHandlerTest, TenShredsAllShowThenAllHideAndTheHeapRefills) {
  auto app = toytest::MakeApp({.seed = 11});
  std::string refs, shreds;
  for (int i = 0; i < 10; ++i) {
    const std::string name = "S" + std::to_string(i);
    refs += (i ? ",\"@" : "\"@") + name + "\"";
    // Each entry begins with a comma because it follows the Heap object in the list. The shreds
    // start inactive, so Show must also activate them.
    shreds += ",{\"name\": \"" + name + "\", \"active\": false, \"components\": [{\"type\": \"ShreddedController\"}]}";
  }
  const std::string json =
      R"({"objects": [{"name": "Heap", "components": [{"type": "ShreddedPieceHandler", "paperShreds": [)" + refs +
      "]}]}" + shreds + "]}";
  ASSERT_TRUE(app->world().scenes().LoadSceneFromText("Heap", json));
  // One frame lets the heap's Awake set the shared instance that is read next.
  app->Frames(1);
  ShreddedPieceHandler* heap = ShreddedPieceHandler::instance.get();
  ASSERT_NE(heap, nullptr);
  ASSERT_EQ(heap->paperShreds.size(), 10u);
  auto shown = [&] { return heap->ShownCount(); };
  int calls = 0, last = 0;
  bool emptied = false;
  while (!emptied && calls < 10000) {
    heap->EnablePiece();
    ++calls;
    const int n = shown();
    // Holds after every call, because showing a shred and emptying the heap each change both
    // numbers within the call.
    ASSERT_EQ(n, heap->shreddedCount);
    // Zero can only mean that the heap was emptied: with everything hidden, the first call cannot
    // miss.
    if (n == 0) {
      emptied = true;
      EXPECT_EQ(last, 9) << "the tenth shred empties the heap at once";
    } else {
      EXPECT_TRUE(n == last || n == last + 1) << "at most one more shred per call";
    }
    last = n;
  }
  EXPECT_TRUE(emptied);
  // A call shows at most one shred, so ten shreds need at least ten calls.
  EXPECT_GE(calls, 10);
  heap->EnablePiece();
  EXPECT_EQ(shown(), 1) << "and it fills again from none";
}

TEST(PaperShredderFromSelection, OpensOnAFirstRunAndForAReturningUserWithBothButtons) {
  // Made once, outside the loop: each visit gets a new app, but the second finds the data folder
  // the first one used and so counts as a returning user.
  const auto data = toytest::FreshDir("shredder-returning");
  for (int visit = 0; visit < 2; ++visit) {
    auto app = toytest::MakeApp({.seed = 5, .dataDir = data.string(), .acceptTerms = false});
    ASSERT_TRUE(visit == 0 ? toytest::OpenFromSelection(*app, kScene) : toytest::OpenAsReturningUser(*app, kScene));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/resetBtn"));
    EXPECT_TRUE(toytest::ActiveInGame(*app, "Overlay/UI_Btns/abstractBtn"));
    const auto photo = WritePng(data, "pic.png", 20, 30);
    engine::Device::Gallery().QueueAnswer(photo);
    // Taps the real button on the overlay, where the scene tests call its handler directly.
    toytest::TapOverlay(*app, "Overlay/UI_Btns/abstractBtn");
    ButtonClick* b = app->world().FindObjectOfType<ButtonClick>();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(engine::MaterialById(b->paperMat.id)->GetTexture(ButtonClick::kSheetTexture), nullptr);
    toytest::TapOverlay(*app, "Overlay/UI_Btns/resetBtn");
    EXPECT_EQ(engine::MaterialById(b->paperMat.id)->GetTexture(ButtonClick::kSheetTexture), nullptr);
  }
  std::filesystem::remove_all(data);
}

// The sheet, at rest and held, lies on screen clear of the top bar and the banner on a
// tall phone, a 16:9 phone and a 4:3 tablet.
TEST(PaperShredderReach, TheSheetIsClearOfTheOverlayOnThreeScreenShapes) {
  // One app per shape, since the screen size is fixed when the app is made.
  const struct { int w, h; } shapes[] = {{1080, 2340}, {1080, 1920}, {1536, 2048}};
  for (const auto& s : shapes) {
    auto app = toytest::MakeApp({.seed = 2, .width = s.w, .height = s.h});
    ASSERT_TRUE(toytest::LoadScene(*app, kScene));
    toytest::HandOver(true);
    app->Frames(3);
    engine::World& w = app->world();
    // Uses EXPECT and an empty rectangle for a missing object, because a lambda that returns a
    // value cannot hold a fatal assertion.
    auto rectOf = [&](const char* path) {
      engine::GameObject* g = w.FindIncludingInactive(path);
      EXPECT_NE(g, nullptr) << path;
      return g ? engine::ui::RectTransform::Require(g)->ScreenRect() : engine::ui::Rect{};
    };
    // With y growing upwards, the bar's y is its lower edge, the highest point the sheet may
    // reach.
    const float top = rectOf("Overlay/UI_Btns/TopBar").y;
    // The banner is an adaptive strip at the bottom; 10 % of the height is more than it takes.
    const float bottom = 0.1f * float(s.h);
    engine::RenderSystem* rs = engine::RenderSystem::Of(w);
    ASSERT_NE(rs, nullptr);
    DragPaper* paper = w.Find("Papers/Paper")->GetComponent<DragPaper>();
    for (int pose = 0; pose < 2; ++pose) {
      // The handler is called directly and no frame follows, so the rectangle is that of the held
      // pose itself, before any drag or physics step moves the sheet.
      if (pose == 1) paper->OnPointerDown();
      engine::Vec4 r;
      ASSERT_TRUE(rs->ScreenRectOf(*w.Find("Papers/Paper/Sheet"), r));
      EXPECT_GE(r.x, 0.0f) << s.w << "x" << s.h << " pose " << pose;
      // r holds the left and lower edges in x and y, and the width and height in z and w.
      EXPECT_LE(r.x + r.z, float(s.w)) << s.w << "x" << s.h << " pose " << pose;
      EXPECT_GE(r.y, bottom) << s.w << "x" << s.h << " pose " << pose;
      EXPECT_LE(r.y + r.w, top) << s.w << "x" << s.h << " pose " << pose;
    }
  }
}

}  // namespace
