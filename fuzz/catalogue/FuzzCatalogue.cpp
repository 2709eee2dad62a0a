// Fuzzes the catalogue reader: any bytes must parse or fail with a log line, and the
// seven lists must stay the same length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"
#include "selection/ReadXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    engine::LogSetMinimumLevel(engine::LogLevel::Off);
    return true;
  }();
  (void)quiet;
  CatalogueLists l;
  ParseCatalogue(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", l);
  size_t n = l.GameList.size();
  if (l.SceneNameList.size() != n || l.SpriteNameList.size() != n || l.ResetOnList.size() != n ||
      l.AbstBtnList.size() != n || l.VibrateBtnList.size() != n || l.AbstBtnNameList.size() != n)
    std::abort();
  return 0;
}
