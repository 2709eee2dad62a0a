/*
 * Checks the script parser, the command line, and a whole App running without a window or sound
 * device. The parser tests work on text alone. The AppRun tests share a fixture that writes a
 * build list and two tiny scenes to a temporary folder; they then start an App on it and drive it
 * with scripts or direct frame calls. What happened is read from the frame counter, the recent
 * log, the dumped tree, or small components that count the events they hear.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/App.h"
#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

TEST(ScriptParser, AcceptsEveryCommandShape) {
  const char* text =
      "# a comment\n"
      "wait 0.5\nframes 3\ntap 10 20\ntap @Overlay/UI_Btns/backBtn\ndown 1 2\nmove 3 4\nup\n"
      "drag 0 0 100 50 0.25   # trailing comment\n"
      "touch 2 began 5 6\ntouch 2 moved 7 8\ntouch 2 ended 7 8\ntilt 0.5 -0.2 -0.84\nback\n"
      "screenshot out/a.png\ndump out/a.json\n\n";
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript(text, "t.script", s, error)) << error;
  using Op = ScriptCommand::Op;
  // Comparing the whole list of operations at once catches a missing, extra or misplaced command.
  std::vector<Op> ops;
  for (auto& c : s.commands) ops.push_back(c.op);
  // The fourth entry is TapPath although the script says "tap", because its argument starts with
  // '@'.
  EXPECT_EQ(ops, (std::vector<Op>{Op::Wait, Op::Frames, Op::Tap, Op::TapPath, Op::Down, Op::Move, Op::Up, Op::Drag,
                                  Op::Touch, Op::Touch, Op::Touch, Op::Tilt, Op::Back, Op::Screenshot, Op::Dump}));
  EXPECT_EQ(s.commands[3].text, "Overlay/UI_Btns/backBtn");
  EXPECT_EQ(s.commands[7].b, Vec2(100, 50));
  EXPECT_FLOAT_EQ(s.commands[7].seconds, 0.25f);
  EXPECT_EQ(s.commands[10].phase, 2);
  EXPECT_EQ(s.commands[11].tilt, Vec3(0.5f, -0.2f, -0.84f));
  EXPECT_EQ(s.commands[2].line, 4);
}

// A byte-order mark before the first command, and object paths with spaces in quotes.
TEST(ScriptParser, ByteOrderMarkAndQuotedPaths) {
  Script s;
  std::string error;
  // If the mark were left in place it would be part of the first word, and "wait" would not be
  // recognised.
  ASSERT_TRUE(
      ParseScript("\xEF\xBB\xBFwait 1\ntap @\"Canvas/Play Button\"  # quoted\ntap @Plain/Path\n", "q", s, error))
      << error;
  ASSERT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.commands[0].op, ScriptCommand::Op::Wait);
  EXPECT_EQ(s.commands[1].op, ScriptCommand::Op::TapPath);
  EXPECT_EQ(s.commands[1].text, "Canvas/Play Button");
  EXPECT_EQ(s.commands[2].text, "Plain/Path");
  // In turn: a quote that never closes, a quoted path with nothing in it, and a word after the
  // closing quote.
  for (const char* bad : {"tap @\"Open end\n", "tap @\"\"\n", "tap @\"A B\" extra\n"})
    EXPECT_FALSE(ParseScript(bad, "q", s, error)) << bad;
}

// A script path that is a folder, or too long to echo, is refused with a short message.
TEST(ScriptParser, UnreadableScriptFilesAreRefused) {
  Script s;
  std::string error;
  // The root folder exists on every POSIX system, so this needs no set-up.
  EXPECT_FALSE(ReadScriptFile("/", s, error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
  // "/nonexistent/" is 13 characters, and with 5000 more the path has the 5013 bytes that the
  // message must mention.
  const std::string longPath = "/nonexistent/" + std::string(5000, 'p');
  EXPECT_FALSE(ReadScriptFile(longPath, s, error));
  EXPECT_LT(error.size(), 300u) << "the path is echoed whole";
  EXPECT_NE(error.find("5013 bytes"), std::string::npos) << error;
}

// Each expected message is only the start of the real one. The cases cover missing, extra and
// wrongly typed arguments, numbers that are not finite or out of range, and errors after good or
// blank lines, where the line number must still be right.
TEST(ScriptParser, BadLinesNameFileLineAndWhatWasExpected) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"wait\n", "s:1: expected wait SECONDS"},
      {"frames 2\nframes -1\n", "s:2: expected frames N"},
      {"tap 10\n", "s:1: expected tap X Y or tap @Path"},
      {"tap @\n", "s:1: expected tap X Y or tap @Path"},
      {"tapif 10 20\n", "s:1: expected tapif @Path"},
      {"drag 1 2 3 4\n", "s:1: expected drag X1 Y1 X2 Y2 SECONDS"},
      {"touch 1 hover 2 3\n", "s:1: expected touch ID began|moved|ended X Y"},
      {"tilt nan 0 0\n", "s:1: expected tilt AX AY AZ"},
      {"screenshot shot.jpg\n", "s:1: expected screenshot FILE.png"},
      {"up now\n", "s:1: expected up"},
      {"\n\njump 3\n", "s:3: expected a command"},
      {"wait 1e999\n", "s:1: expected wait SECONDS"},
  };
  for (const Case& c : cases) {
    Script s;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, "s", s, error)) << c.text;
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "for '" << c.text << "' got: " << error;
  }
}

TEST(CommandLine, OptionsAndErrors) {
  AppOptions o;
  std::string error;
  // The program name counts as the first argument, so the array has 14 entries; the count in the
  // call below must change with it.
  const char* ok[] = {"calmora", "--data-dir", "/tmp/x", "--screen", "720x1280",   "--seed",   "9",
                      "--log",   "l.txt",      "--ads",  "fail",     "--headless", "--script", "s.txt"};
  ASSERT_TRUE(ParseCommandLine(14, ok, o, error)) << error;
  EXPECT_EQ(o.config.dataDir, "/tmp/x");
  EXPECT_EQ(o.config.screenWidth, 720);
  EXPECT_EQ(o.config.screenHeight, 1280);
  EXPECT_EQ(o.config.seed, 9u);
  EXPECT_EQ(o.config.adsMode, "fail");
  EXPECT_TRUE(o.config.headless);
  EXPECT_EQ(o.scriptPath, "s.txt");
  // The first entry spells out its type so that the compiler can deduce the list; the others
  // follow it. Each has at least two words, which the failure message relies on when it prints
  // bad[1].
  for (std::vector<const char*> bad : {std::vector<const char*>{"calmora", "--screen", "1080"},
                                       {"calmora", "--screen", "0x0"},
                                       {"calmora", "--screen", "16384x16384"},
                                       {"calmora", "--screen", "1080x4097"},
                                       {"calmora", "--seed", "-3"},
                                       {"calmora", "--ads", "maybe"},
                                       {"calmora", "--data-dir"},
                                       {"calmora", "--frobnicate"}}) {
    EXPECT_FALSE(ParseCommandLine(static_cast<int>(bad.size()), bad.data(), o, error)) << bad[1];
    EXPECT_FALSE(error.empty());
  }
}

// Gives each test a folder of its own, named after the process and the test, so that runs side by
// side do not touch each other's files.
class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("calmora-app-" + std::to_string(::getpid()) + "-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an interrupted run may have left under the same name.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "scenes");
    // The order here sets the build index: Main_SelectionScreen is 0, the scene that Init loads.
    std::ofstream(dir_ / "scenes" / "build.json") << R"({"scenes": ["Main_SelectionScreen", "Other"]})";
    // The inactive child lets tests tell an object that exists but is not active from one that is
    // missing.
    std::ofstream(dir_ / "scenes" / "Main_SelectionScreen.json")
        << R"({"objects": [{"name": "Overlay", "children": [{"name": "Hidden", "active": false}]}]})";
    std::ofstream(dir_ / "scenes" / "Other.json") << R"({"objects": [{"name": "Else"}]})";
    // Has to come before App::Init, which reads the build list from this folder.
    SetAssetDirs(dir_.string(), (dir_ / "generated").string());
    config_.nullDevices = true;
    config_.dataDir = (dir_ / "data").string();
    config_.seed = 1;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
  AppConfig config_;
};

// This class and the next are empty but distinct types, which is all the name clash below needs.
struct FirstClass : Component {
  ENGINE_COMPONENT(FirstClass)
};
struct SecondClass : Component {
  ENGINE_COMPONENT(SecondClass)
};

// The child exits with 3 when Init returns false and with 0 when it succeeds. The pattern is
// matched against the child's error output, and its `.*` allows for whatever namespace text
// surrounds the class names.
TEST_F(AppRun, TwoClassesUnderOneTypeNameStopTheStart) {
  // In a child process: the clash would stay in this program's registry.
  EXPECT_EXIT(
      {
        RegisterComponentType(
            "AppRunShared", +[]() -> std::unique_ptr<Component> { return std::make_unique<FirstClass>(); },
            typeid(FirstClass));
        RegisterComponentType(
            "AppRunShared", +[]() -> std::unique_ptr<Component> { return std::make_unique<SecondClass>(); },
            typeid(SecondClass));
        App app(config_);
        std::_Exit(app.Init() ? 0 : 3);
      },
      ::testing::ExitedWithCode(3), "'AppRunShared' is registered twice: by .*FirstClass and by .*SecondClass");
}

TEST_F(AppRun, ScriptDrivesFramesAndDumpsTheTree) {
  App app(config_);
  ASSERT_TRUE(app.Init());
  Script s;
  std::string error;
  // SetUp makes no "out" folder and opening a file does not create one, so the dump can be read
  // back only if the run made the folder.
  std::string dump = (dir_ / "out" / "tree.json").string();
  ASSERT_TRUE(ParseScript("wait 1\nframes 5\ndown 10 10\nmove 20 20\nup\ndump " + dump + "\n", "t", s, error));
  // Read after Init, so only the frames of the script are counted.
  uint64_t before = app.world().time().frameCount;
  EXPECT_EQ(app.RunScript(s), 0);
  // wait 1 is 60 frames of 1/60 s, frames 5 adds five, and down, move and up take one each; the
  // dump takes none.
  EXPECT_EQ(app.world().time().frameCount - before, 60u + 5u + 3u);
  std::ifstream in(dump);
  auto j = nlohmann::json::parse(in);
  EXPECT_EQ(j["scene"], "Main_SelectionScreen");
  EXPECT_EQ(j["buildIndex"], 0);
  EXPECT_EQ(j["timeScale"], 1.0);
  // The dump is flat: Overlay comes first, then its child with the full path, listed even though
  // it is inactive.
  ASSERT_EQ(j["objects"].size(), 2u);
  EXPECT_EQ(j["objects"][1]["path"], "Overlay/Hidden");
  EXPECT_EQ(j["objects"][1]["active"], false);
  EXPECT_EQ(j["objects"][0]["tag"], "Untagged");
  EXPECT_TRUE(j["objects"][0]["components"].is_array());
}

// All cases run on one App, so a failed script must leave it able to run the next. The first
// script has frames 100 after the bad tap, which would show in the frame count if the script went
// on.
TEST_F(AppRun, FailingCommandsStopTheScriptWithAnError) {
  App app(config_);
  ASSERT_TRUE(app.Init());
  struct Case {
    const char* script;
    const char* log;
  } cases[] = {
      {"tap @Nowhere\nframes 100\n", "t:1: no object 'Nowhere'"},
      {"tap @Overlay/Hidden\n", "t:1: object 'Overlay/Hidden' is inactive"},
      {"tap @Overlay\n", "t:1: object 'Overlay' has no rectangle"},
      {"screenshot x.png\n", "t:1: screenshot x.png: nothing here can draw"},
      {"tap 5000 10\n", "t:1: tap 5000 10 is off the"},
      {"tap -3 10\n", "t:1: tap -3 10 is off the"},
  };
  for (const Case& c : cases) {
    Script s;
    std::string error;
    // These scripts are well formed, so the failure has to come from running them and not from
    // parsing.
    ASSERT_TRUE(ParseScript(c.script, "t", s, error));
    // Without this, a message from an earlier case could satisfy the search below.
    LogClearRecent();
    uint64_t before = app.world().time().frameCount;
    EXPECT_EQ(app.RunScript(s), 1) << c.script;
    EXPECT_NE(LogRecent().find(c.log), std::string::npos) << LogRecent();
    EXPECT_EQ(app.world().time().frameCount, before) << "the script went on after a failed command";
  }
}

// Counts input from inside Update, as a game component would see it, so an event is noticed only
// if a frame runs while it is current.
struct Probe : Component {
  ENGINE_COMPONENT(Probe)
 public:
  int downs = 0, ups = 0, backs = 0;
  Vec2 at{0.0f};
  void Update() override {
    auto& in = world().input();
    // The comma keeps both steps under the one condition, so the position is recorded only on a
    // press.
    if (in.GetMouseButtonDown()) ++downs, at = in.mousePosition();
    if (in.GetMouseButtonUp()) ++ups;
    if (in.backKeyDown()) ++backs;
  }
};

// A popup that may or may not be up: an inactive or missing object is skipped and the
// script goes on.
TEST_F(AppRun, TapIfSkipsWhatIsNotUp) {
  App app(config_);
  ASSERT_TRUE(app.Init());
  Script s;
  std::string error;
  ASSERT_TRUE(ParseScript("tapif @Overlay/Hidden\ntapif @Nowhere\nframes 3\n", "t", s, error)) << error;
  ASSERT_EQ(s.commands[0].op, ScriptCommand::Op::TapIf);
  EXPECT_EQ(s.commands[0].text, "Overlay/Hidden");
  const uint64_t before = app.world().time().frameCount;
  EXPECT_EQ(app.RunScript(s), 0);
  // Exactly three more frames means that neither skipped tap used one and that the last command
  // still ran.
  EXPECT_EQ(app.world().time().frameCount, before + 3) << "the skipped taps took no frames, the script went on";
}

TEST_F(AppRun, TapAndBackReachTheInput) {
  App app(config_);
  ASSERT_TRUE(app.Init());
  auto* p = app.world().CreateObject("Probe")->AddComponent<Probe>();
  app.Frame(App::kScriptFrame);
  Script s;
  std::string error;
  // The closing frame gives the input set before it a frame to arrive in before the checks below.
  ASSERT_TRUE(ParseScript("tap 100 200\nback\ntilt 0.5 -0.2 -0.84\nframes 1\n", "t", s, error));
  EXPECT_EQ(app.RunScript(s), 0);
  EXPECT_EQ(p->downs, 1);
  EXPECT_EQ(p->ups, 1);
  // The position was taken in the frame of the press, so this shows that the tap's coordinates
  // came with it.
  EXPECT_EQ(p->at, Vec2(100, 200));
  EXPECT_EQ(p->backs, 1);
  // The tilt is still in force after the script has ended.
  EXPECT_EQ(app.world().input().acceleration(), Vec3(0.5f, -0.2f, -0.84f));
}

}  // namespace

namespace engine {
namespace {

// Counts what a component hears of the app going to the background and back.
class PauseProbe final : public Component {
  ENGINE_COMPONENT(PauseProbe)

 public:
  // Two separate counters, so a repeated or missing call in either direction shows up.
  void OnApplicationPause(bool paused) override { (paused ? pauses : resumes) += 1; }
  int pauses = 0, resumes = 0;
};

// A minimised or hidden window (a phone app sent to the background) suspends the app:
// components hear it once, the audio device stops, no frames run; on return they hear it
// once more, sound resumes and the first frame does not make up for the time away.
TEST_F(AppRun, HidingTheWindowSuspendsAudioAndFramesUntilItReturns) {
  App app(config_);
  ASSERT_TRUE(app.Init());
  PauseProbe* probe = app.world().CreateObject("Probe")->AddComponent<PauseProbe>();
  app.Frames(2);
  AudioSystem* audio = AudioSystem::Of(app.world());
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->suspended());
  app.SetSuspended(true);
  // Repeated on purpose: the second call must change nothing, so the probe still counts one pause.
  app.SetSuspended(true);
  EXPECT_TRUE(app.suspended());
  EXPECT_EQ(probe->pauses, 1);
  EXPECT_TRUE(audio->suspended());
  const uint64_t frames = app.world().time().frameCount;
  // Five seconds are offered while suspended; the step must report that no frame ran, and the
  // counter must stay put.
  EXPECT_FALSE(app.StepWindowed(5.0f)) << "a suspended app runs no frame";
  EXPECT_EQ(app.world().time().frameCount, frames);
  app.SetSuspended(false);
  EXPECT_EQ(probe->resumes, 1);
  EXPECT_FALSE(audio->suspended());
  const float before = app.world().time().time;
  // Again given five seconds, but the first step after a return runs one frame's time, about 0.017
  // s, well below the 0.1 allowed.
  EXPECT_TRUE(app.StepWindowed(5.0f));
  EXPECT_LT(app.world().time().time - before, 0.1f) << "the time away is not played at once";
}

}  // namespace
}  // namespace engine
