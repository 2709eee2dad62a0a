/*
 * Turns command-line options into a configuration, starts the world and its systems, and drives
 * them frame by frame from a real-time window loop or an automation script. Init comes first: it
 * opens the settings store, starts loading the first scene, creates the systems and plays one
 * frame to activate that scene. From then on both drivers go through Frame, which gathers window
 * and scripted input before the world steps. Script gestures therefore reach the game as input
 * spread over frames, not as direct calls on objects. The App owns the systems, while the world
 * holds plain pointers to them, which decides the order of teardown.
 */
#include "engine/app/App.h"

#include <charconv>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneManager.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/storage/SettingsStore.h"

namespace engine {

// ------------------------------------------------------------------ command line

std::string DefaultDataDir() {
  // A variable that is set but empty counts as unset. HOME=/home/u gives
  // /home/u/.local/share/calmora; with neither variable the folder is relative to the current
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/calmora";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/calmora";
  return "calmora-data";
}

// The defaults quoted in this text are typed by hand, so a changed default has to be changed here
// too.
std::string UsageText() {
  return "usage: calmora [options]\n"
         "  --data-dir DIR      where settings and logs are kept (default $XDG_DATA_HOME/calmora)\n"
         "  --screen WxH        logical screen size in pixels (default 1080x1920)\n"
         "  --seed N            seed for randomness (default: from the clock)\n"
         "  --log FILE          also write the log to FILE\n"
         "  --ads ok|fail|never how simulated ad loads end (default ok)\n"
         "  --gallery DIR       the pictures the gallery offers, one per pick in name order\n"
         "  --headless          no window: offscreen drawing, no sound device\n"
         "  --script FILE       run an automation script and exit when it ends\n"
         "  --print-settings    print every stored setting as key=value and exit\n"
         "  --help              show this text\n";
}

namespace {

// Succeeds only when the whole text is a number that fits T: "12px", " 12", "+12" and an empty
// text all fail. After a false result out may still have been written, as with the 12 of "12px".
template <class T>
bool ParseNumber(std::string_view s, T& out) {
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

// The largest logical screen side: beyond today's largest tablets, and small enough that
// the offscreen target of a square screen stays under 64 MiB.
constexpr int kMaxScreenSide = 4096;

// Splits at the first 'x', so "1080x1920" gives 1080 and 1920, while "10x20x30" fails because
// "20x30" is not a number. w and h may already be changed when this returns false.
bool ParseScreen(std::string_view s, int& w, int& h) {
  size_t x = s.find('x');
  if (x == std::string_view::npos) return false;
  return ParseNumber(s.substr(0, x), w) && ParseNumber(s.substr(x + 1), h) && w >= 16 && h >= 16 &&
         w <= kMaxScreenSide && h <= kMaxScreenSide;
}

}  // namespace

// Starts from fresh defaults, and a repeated option overrides the earlier one. The first bad
// argument ends the parse with error set and out only partly filled, so out is for use only after
// true.
bool ParseCommandLine(int argc, const char* const* argv, AppOptions& out, std::string& error) {
  out = AppOptions{};
  out.config.dataDir = DefaultDataDir();
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it again
    // as an option.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        error = std::string(a) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--headless") {
      out.config.headless = true;
    } else if (a == "--print-settings") {
      out.printSettings = true;
    } else if (a == "--data-dir") {
      if (!value(v)) return false;
      // The comma expression sets error and then returns false; the other checks here use the same
      // form.
      if (v.empty()) return error = "--data-dir needs a folder", false;
      out.config.dataDir = std::string(v);
    } else if (a == "--screen") {
      if (!value(v)) return false;
      if (!ParseScreen(v, out.config.screenWidth, out.config.screenHeight))
        return error = "--screen expects WxH from 16x16 to " + std::to_string(kMaxScreenSide) + "x" +
                       std::to_string(kMaxScreenSide) + ", e.g. 1080x1920, got '" + Abbreviate(std::string(v)) + "'",
               false;
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber(v, out.config.seed))
        return error = "--seed expects a whole number, got '" + Abbreviate(std::string(v)) + "'", false;
    } else if (a == "--log") {
      if (!value(v)) return false;
      out.config.logFile = std::string(v);
    } else if (a == "--ads") {
      if (!value(v)) return false;
      if (v != "ok" && v != "fail" && v != "never")
        return error = "--ads expects ok, fail or never, got '" + Abbreviate(std::string(v)) + "'", false;
      out.config.adsMode = std::string(v);
    } else if (a == "--gallery") {
      if (!value(v)) return false;
      if (v.empty()) return error = "--gallery needs a folder", false;
      out.config.galleryDir = std::string(v);
    } else if (a == "--script") {
      if (!value(v)) return false;
      out.scriptPath = std::string(v);
    } else {
      error = "unknown option '" + Abbreviate(std::string(a)) + "'";
      return false;
    }
  }
  return true;
}

// ------------------------------------------------------------------ app

App::App(AppConfig config) : config_(std::move(config)) { World::SetCurrent(&world_); }

// Objects go first, while the systems they may use still exist. The systems follow in reverse
// order of creation, each taken out of the world before it is freed so that no dangling pointer
// stays there. The current world is cleared only if it is still this one, since a later App may
// have set its own.
App::~App() {
  world_.DestroyAll();
  for (auto it = systems_.rbegin(); it != systems_.rend(); ++it) {
    world_.RemoveSystem(it->get());
    it->reset();
  }
  if (World::Current() == &world_) World::SetCurrent(nullptr);
}

// Returns false when component names clash, the build list is empty, or the first scene fails to
// load or is not valid after its first frame. A system that is unavailable only costs a warning.
bool App::Init() {
  if (initialised_) return true;
  initialised_ = true;
  using StartClock = std::chrono::steady_clock;
  const auto t0 = StartClock::now();
  auto ms = [&t0] { return std::chrono::duration<double, std::milli>(StartClock::now() - t0).count(); };
  if (!config_.logFile.empty() && !LogOpenFile(config_.logFile))
    LogWarning("Cannot open the log file ", config_.logFile, "; logging to stderr only");
  // Two classes under one scene-file name would leave the choice to link order.
  if (!ComponentRegistrationErrors().empty()) {
    for (const std::string& e : ComponentRegistrationErrors()) LogError(e);
    LogError("The app does not start: component type names must be unique");
    return false;
  }
  // Set before the factories run, because they are handed this world.
  world_.screen().width = config_.screenWidth;
  world_.screen().height = config_.screenHeight;
  uint64_t seed = config_.seed;
  // Seed 0 means "take one from the clock"; the | 1u keeps that result from being 0 itself. The
  // seed is logged so that a run can be repeated with --seed.
  if (seed == 0) seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
  world_.random().Seed(seed);
  LogInfo("Random seed: ", seed);

  SettingsStore& store = SettingsStore::Shared();
  // The store is shared by the whole process and may still be open on the folder of an earlier
  // App.
  store.Close();
  // The command line never yields an empty folder, so the in-memory store is for callers that fill
  // an AppConfig themselves.
  if (config_.dataDir.empty())
    store.OpenInMemory();
  else
    store.Open(config_.dataDir);

  LogDebug("startup: settings store open at ", ms(), " ms");
  // The first scene's file and pictures are read and decoded on the loader thread while
  // the systems start (the window and GL context take the longest); it is activated in
  // the first frame below.
  SceneManager& scenes = world_.scenes();
  scenes.LoadBuildList();
  if (scenes.buildList().empty()) {
    LogError("No scenes in the build list; nothing to show");
    return false;
  }
  std::shared_ptr<AsyncOperation> first = scenes.LoadSceneAsync(0);
  for (const SystemFactoryEntry& e : RegisteredSystemFactories()) {
    std::unique_ptr<EngineSystem> s = e.factory(world_, config_);
    LogDebug("startup: system '", e.name, "' ready at ", ms(), " ms");
    if (!s) {
      LogWarning("System '", e.name, "' is not available here");
      continue;
    }
    // The world gets the plain pointer and systems_ the ownership; moving the unique_ptr does not
    // move the system itself.
    world_.AddSystem(s.get());
    systems_.push_back(std::move(s));
  }
  // Stays null in headless and null-device runs, which is why each use of platform_ is guarded.
  if (!config_.nullDevices && !config_.headless && GetPlatformInputFactory()) platform_ = GetPlatformInputFactory()();

  // Frame does not wait for the loader in a windowed run, so without this wait a slow read could
  // leave no active scene for the check at the end.
  scenes.WaitForLoaders();
  Frame(0.0f);  // activates the first scene so callers see it at once
  if (first->failed()) return false;
  LogDebug("startup: first scene built and drawn at ", ms(), " ms");
  return world_.scenes().activeScene().IsValid();
}

// The order matters: the input frame is opened first, then the window and the script add their
// events, and the world steps last so that it sees them in this same frame.
void App::Frame(float dt) {
  // Headless and test runs use a fixed clock that runs far ahead of real time: they
  // wait for the scene loader so every run sees the same frames.
  if (config_.headless || config_.nullDevices) world_.scenes().WaitForLoaders();
  Input& input = world_.input();
  input.BeginFrame();
  if (platform_) platform_->Poll(input, dt);
  scripted_.Poll(input, dt);
  world_.Frame(dt);
}

// Stops early once the app asks to quit, so fewer than n frames may play.
void App::Frames(int n, float dt) {
  for (int i = 0; i < n && !world_.quitRequested(); ++i) Frame(dt);
}

// The early return keeps the pause callback to one call per real change, though StepWindowed
// compares the state on every turn.
void App::SetSuspended(bool suspended) {
  if (suspended == suspended_) return;
  suspended_ = suspended;
  LogInfo(suspended ? "App suspended: audio and frames pause" : "App resumed");
  world_.CallApplicationPause(suspended);
  if (!suspended) justResumed_ = true;
}

// Returns whether a frame was played; on false Run sleeps instead of pacing to the display.
bool App::StepWindowed(float realDt) {
  if (platform_ && platform_->appHidden() != suspended_) SetSuspended(platform_->appHidden());
  if (suspended_) {
    if (platform_) {  // keep the window's events flowing: that is how the return is seen
      world_.input().BeginFrame();
      platform_->Poll(world_.input(), 0.0f);
    }
    return false;
  }
  // Run keeps its clock going while suspended, so the first realDt after the return holds the last
  // wait, 50 ms or more. One fixed step replaces it to avoid a jump in play.
  if (justResumed_) {
    justResumed_ = false;
    realDt = kScriptFrame;
  }
  Frame(realDt);
  return true;
}

int App::Run() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kFrameBudget = std::chrono::microseconds(16667);
  auto last = Clock::now();
  while (!world_.quitRequested() && !(platform_ && platform_->quitRequested())) {
    auto start = Clock::now();
    float dt = std::chrono::duration<float>(start - last).count();
    // Taken before the step, so the next dt covers this whole turn, its sleep included.
    last = start;
    if (!StepWindowed(dt)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Presenting waits for the display where vsync is on; otherwise keep to 60 frames.
    auto spent = Clock::now() - start;
    // A frame that took 5 ms sleeps about 11.7 ms. One that took 16 ms does not sleep, as less
    // than 1 ms is left.
    if (spent < kFrameBudget - std::chrono::milliseconds(1)) std::this_thread::sleep_for(kFrameBudget - spent);
  }
  world_.CallApplicationQuit();
  return 0;
}

// The edges count as on screen: x = 1080 passes on a screen 1080 wide.
bool App::OnScreen(Vec2 p) {
  return p.x >= 0.0f && p.y >= 0.0f && p.x <= float(world_.screen().width) && p.y <= float(world_.screen().height);
}

// Press and release fall in separate frames, so the world steps once with the finger down. The
// result is always true, which lets RunCommand return it directly.
bool App::TapPoint(Vec2 p) {
  scripted_.Press(p);
  Frame(kScriptFrame);
  scripted_.Release(p);
  Frame(kScriptFrame);
  return true;
}

bool App::ResolvePath(const std::string& path, Vec2& centre, std::string& why) {
  // Inactive objects are searched too, so the message can tell a hidden object from a missing one.
  GameObject* obj = world_.FindIncludingInactive(path);
  if (!obj) return why = "no object '" + path + "'", false;
  if (!obj->activeInHierarchy()) return why = "object '" + path + "' is inactive", false;
  for (EngineSystem* s : world_.systems()) {
    Vec4 r;
    // The first system that knows the object's rectangle decides. It is x, y, width, height: (100,
    // 200, 50, 40) has its centre at (125, 220), which may lie off the screen.
    if (s->ScreenRectOf(*obj, r)) {
      centre = Vec2(r.x + r.z * 0.5f, r.y + r.w * 0.5f);
      return true;
    }
  }
  return why = "object '" + path + "' has no rectangle or bounds on screen", false;
}

// Drags until the object's centre is in the middle half of the screen's height, 480 to 1440 of
// 1920. The path is resolved again after each drag because the object has moved; after the eighth
// there is one last check.
bool App::Reveal(const std::string& path, std::string& why) {
  const float w = float(world_.screen().width), h = float(world_.screen().height);
  for (int drag = 0;; ++drag) {
    Vec2 p;
    if (!ResolvePath(path, p, why)) return false;
    const float dy = h * 0.5f - p.y;  // how far the object must travel up
    if (std::abs(dy) <= h * 0.25f) return true;
    if (drag == 8) return why = "object '" + path + "' did not come into view in 8 drags", false;
    // A slow drag through the middle of the screen, held still before the lift so the
    // list does not glide on, then a moment for it to settle.
    const float step = std::clamp(dy, -h * 0.35f, h * 0.35f);
    const Vec2 from(w * 0.5f, h * 0.5f - step * 0.5f), to(w * 0.5f, h * 0.5f + step * 0.5f);
    scripted_.Press(from);
    Frame(kScriptFrame);
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i) {
      scripted_.Move(from + (to - from) * (float(i) / float(kSteps)));
      Frame(kScriptFrame);
    }
    for (int i = 0; i < 8; ++i) {
      scripted_.Move(to);
      Frame(kScriptFrame);
    }
    scripted_.Release(to);
    Frames(30);
  }
}

// Rounds to the nearest frame, so a float error just under a whole count loses nothing. Less than
// half a frame gives 0.
static int FramesFor(float seconds) { return static_cast<int>(std::lround(seconds / App::kScriptFrame)); }

// Plays one command to its end, including the frames it needs; false stops the script. Tilt and
// gallery commands play no frame and only prepare input for later ones.
bool App::RunCommand(const Script& script, const ScriptCommand& c) {
  using Op = ScriptCommand::Op;
  auto fail = [&](const std::string& why) {
    LogError(script.file, ":", c.line, ": ", why);
    return false;
  };
  switch (c.op) {
    case Op::Wait:
      Frames(FramesFor(c.seconds));
      return true;
    case Op::Frames:
      Frames(c.count);
      return true;
    case Op::Tap:
      if (!OnScreen(c.a))
        return fail("tap " + std::to_string(int(c.a.x)) + " " + std::to_string(int(c.a.y)) + " is off the " +
                    std::to_string(world_.screen().width) + "x" + std::to_string(world_.screen().height) + " screen");
      return TapPoint(c.a);
    case Op::TapPath: {
      Vec2 p;
      std::string why;
      if (!ResolvePath(c.text, p, why)) return fail(why);
      // An object scrolled out of view fails here; a reveal command before it brings it in.
      if (!OnScreen(p)) return fail("object '" + c.text + "' is off the screen");
      return TapPoint(p);
    }
    case Op::TapIf: {  // a popup that may or may not be up: tapped when it is, else skipped
      Vec2 p;
      std::string why;
      if (!ResolvePath(c.text, p, why)) {
        LogInfo(script.file, ":", c.line, ": tapif skipped: ", why);
        return true;
      }
      return TapPoint(p);
    }
    case Op::Reveal: {
      std::string why;
      if (!Reveal(c.text, why)) return fail(why);
      return true;
    }
    // Down, move and up are separate commands, so waits or screenshots can come between them while
    // the finger stays pressed.
    case Op::Down:
      scripted_.Press(c.a);
      Frame(kScriptFrame);
      return true;
    case Op::Move:
      scripted_.Move(c.a);
      Frame(kScriptFrame);
      return true;
    case Op::Up:
      // The command has no point of its own, so the finger lifts where it last was.
      scripted_.Release(scripted_.lastPointer());
      Frame(kScriptFrame);
      return true;
    case Op::Drag: {
      scripted_.Press(c.a);
      Frame(kScriptFrame);
      // At least one step, so a drag of 0 seconds still reaches its end and the division below is
      // never by zero. Four steps from x = 100 to 500 visit 200, 300, 400 and 500.
      int steps = std::max(1, FramesFor(c.seconds));
      for (int i = 1; i <= steps; ++i) {
        scripted_.Move(c.a + (c.b - c.a) * (static_cast<float>(i) / static_cast<float>(steps)));
        Frame(kScriptFrame);
      }
      scripted_.Release(c.b);
      Frame(kScriptFrame);
      return true;
    }
    case Op::Touch: {
      static constexpr TouchPhase kPhases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended};
      // phase indexes the table above, so it must be 0, 1 or 2 by the time it gets here.
      scripted_.Touch(c.count, kPhases[c.phase], c.a);
      Frame(kScriptFrame);
      return true;
    }
    case Op::Tilt:
      scripted_.Tilt(c.tilt);
      return true;
    case Op::Back:
      scripted_.KeyDown(Key::Back);
      Frame(kScriptFrame);
      scripted_.KeyUp(Key::Back);
      Frame(kScriptFrame);
      return true;
    case Op::Screenshot: {
      std::error_code ec;
      // A bare file name has an empty parent and needs no folder. The error code keeps a failed
      // creation from throwing.
      auto parent = std::filesystem::path(c.text).parent_path();
      if (!parent.empty()) std::filesystem::create_directories(parent, ec);
      for (EngineSystem* s : world_.systems())
        if (s->CaptureScreenshot(c.text)) {
          LogInfo("Screenshot: ", c.text);
          return true;
        }
      return fail("screenshot " + c.text + ": nothing here can draw a screenshot");
    }
    case Op::Gallery:
      // "sprite:NAME" names a generated picture, wherever the build put it.
      if (c.text.rfind("sprite:", 0) == 0)
        Device::Gallery().QueueAnswer(GeneratedDir() + "/sprites/" + c.text.substr(7) + ".png");
      else
        Device::Gallery().QueueAnswer(c.text);
      // "sprite:" is seven characters long, so "sprite:cat" queues sprites/cat.png under the
      // generated folder.
      return true;
    case Op::Dump: {
      std::error_code ec;
      auto parent = std::filesystem::path(c.text).parent_path();
      if (!parent.empty()) std::filesystem::create_directories(parent, ec);
      return WriteDump(world_, c.text) || fail("dump " + c.text + " failed");
    }
  }
  return fail("unknown command");
}

// The result serves as an exit code: 1 as soon as a command fails, otherwise 0. An app that quits
// during the script is not a failure; the remaining commands are skipped.
int App::RunScript(const Script& script) {
  if (platform_) platform_->SetScripted(true);
  for (const ScriptCommand& c : script.commands) {
    if (world_.quitRequested()) {
      LogInfo(script.file, ":", c.line, ": the app quit; the script ends here");
      break;
    }
    if (!RunCommand(script, c)) return 1;
  }
  world_.CallApplicationQuit();
  return 0;
}

}  // namespace engine
