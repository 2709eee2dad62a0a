// The app: command line, the frame loop with an injectable clock, and automation.
//
//   engine::AppOptions opts;
//   if (!engine::ParseCommandLine(argc, argv, opts, error)) ...
//   engine::App app(opts.config);
//   app.Init();                    // log, settings store, systems, build list, scene 0
//   return opts.scriptPath.empty() ? app.Run() : app.RunScript(script);
//
// Tests build an App with config.nullDevices (no window, no GL, null audio) and call
// Frame(dt) themselves; scripts run on a fixed clock of 1/60 s a frame.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Script.h"
#include "engine/core/Systems.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace engine {

class SettingsStore;

struct AppOptions {
  AppConfig config;
  std::string scriptPath;  // --script FILE
  bool printSettings = false;
  bool help = false;
};

// False with a one-line reason for an unknown option or a bad value.
bool ParseCommandLine(int argc, const char* const* argv, AppOptions& out, std::string& error);
std::string UsageText();
std::string DefaultDataDir();

class App {
 public:
  explicit App(AppConfig config);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the log file, the settings store, creates the systems, reads the build list
  // and loads build index 0. False when the first scene cannot be loaded.
  bool Init();
  void Frame(float dt);  // one frame: input sources, then World::Frame
  void Frames(int n, float dt = kScriptFrame);
  // Window mode: frames on the real clock until the window closes or the app quits.
  int Run();
  // One step of the window loop: follows the platform's hidden state (a minimised or
  // hidden window, a phone app in the background), then runs a frame unless suspended.
  // The first frame after a return runs one frame's time. False when no frame ran.
  bool StepWindowed(float realDt);
  // Suspended: components hear OnApplicationPause(true), systems pause (the audio
  // device stops) and the window loop runs no frames; false resumes them.
  void SetSuspended(bool suspended);
  bool suspended() const { return suspended_; }
  // Headless mode: runs the script on the fixed clock; 0 when every command succeeded.
  int RunScript(const Script& script);

  World& world() { return world_; }
  ScriptedInput& scripted() { return scripted_; }
  const AppConfig& config() const { return config_; }

  static constexpr float kScriptFrame = 1.0f / 60.0f;

 private:
  bool RunCommand(const Script& script, const ScriptCommand& c);
  bool TapPoint(Vec2 p);
  bool OnScreen(Vec2 p);
  bool ResolvePath(const std::string& path, Vec2& centre, std::string& why);
  bool Reveal(const std::string& path, std::string& why);

  AppConfig config_;
  World world_;
  ScriptedInput scripted_;
  std::unique_ptr<InputSource> platform_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  bool initialised_ = false;
  bool suspended_ = false;
  bool justResumed_ = false;
};

// The live scene tree as the automation dump's JSON text.
std::string DumpWorldJson(World& world);
bool WriteDump(World& world, const std::string& path);

}  // namespace engine
