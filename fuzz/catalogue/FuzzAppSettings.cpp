// Fuzzes the app settings reader: any bytes give a complete set of settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "shell/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::LogSetMinimumLevel(engine::LogLevel::Off);
    return true;
  }();
  (void)quiet;
  AppSettings s = AppSettings::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
  if (s.packageIdentifier.empty() || s.termsOfServiceUrl.empty() || s.analyticsKey.size() != 20) std::abort();
  return 0;
}
