// calmora: the app. Opens the window on the selection screen, or runs a script headless.
#include <cstdio>
#include <cstdlib>

#include "engine/app/App.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

int main(int argc, char** argv) {
  engine::AppOptions opts;
  std::string error;
  if (!engine::ParseCommandLine(argc, argv, opts, error)) {
    std::fprintf(stderr, "calmora: %s\n%s", error.c_str(), engine::UsageText().c_str());
    return 2;
  }
  if (opts.help) {
    std::fputs(engine::UsageText().c_str(), stdout);
    return 0;
  }
  if (opts.printSettings) {
    engine::SettingsStore store;
    store.Open(opts.config.dataDir);
    if (store.inMemory()) {
      std::fprintf(stderr, "calmora: the settings in %s cannot be read (see the lines above)\n",
                   engine::Abbreviate(opts.config.dataDir).c_str());
      return 1;
    }
    for (const auto& e : store.Entries()) std::printf("%s=%s\n", e.key.c_str(), e.value.c_str());
    return 0;
  }
  engine::Script script;
  if (!opts.scriptPath.empty() && !engine::ReadScriptFile(opts.scriptPath, script, error)) {
    engine::LogError(error);
    return 2;
  }
  if (opts.config.headless && opts.scriptPath.empty()) {
    std::fprintf(stderr, "calmora: --headless needs --script FILE\n");
    return 2;
  }
  // The app is never torn down: every setting, analytics line and log line is on disk
  // when its call returns, so the process ends at once (tearing down the GL context
  // alone waits for the driver to finish a frame).
  auto* app = new engine::App(opts.config);
  if (!app->Init()) return 1;
  const int status = opts.scriptPath.empty() ? app->Run() : app->RunScript(script);
  std::fflush(nullptr);
  std::_Exit(status);
}
