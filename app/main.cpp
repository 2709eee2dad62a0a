// calmora: the app. Opens the window on the selection screen, or runs a script headless.
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/app/App.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // The C library's allocator, tuned for a small app: pictures decoded at start (on the
  // loader threads) free big buffers that, with the default moving threshold, would stay
  // in the heap afterwards; a fixed threshold maps and unmaps them instead, and one arena
  // keeps what the short-lived loader threads free from lingering in arenas of their own.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_ARENA_MAX, 1);
#endif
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
