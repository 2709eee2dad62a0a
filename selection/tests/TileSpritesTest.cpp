// The selection screen's generated tiles and the shell's icons: a clear pixel beside a
// drawn one carries the drawn colour, so filtering the picture down (a tile is drawn
// smaller than its file) blends an edge with its own colour, not with black, and no dark
// seam runs along a rounded corner.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Texture.h"

namespace {

// The largest colour gap between a clear pixel and an opaque neighbour.
int WorstEdgeGap(const engine::Texture& t) {
  const int w = t.width(), h = t.height();
  const uint8_t* p = t.pixels();
  auto at = [&](int x, int y) {
    return p + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
  };
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = at(x, y);
      if (c[3] != 0) continue;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint8_t* n = at(nx, ny);
          if (n[3] < 128) continue;
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(n[k]) - int(c[k])));
        }
    }
  return worst;
}

TEST(TileSprites, ClearPixelsAtTheEdgeCarryTheEdgeColour) {
  const char* generated = std::getenv("CALMORA_GENERATED");
  ASSERT_NE(generated, nullptr);
  const std::filesystem::path sprites = std::filesystem::path(generated) / "sprites";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(sprites / "Btn_Sprites"))
    if (e.path().extension() == ".webp") files.push_back(e.path());
  for (const char* icon : {"shell_change", "shell_sound_on", "shell_vibrate", "shell_vibrate_off"})
    files.push_back(sprites / (std::string(icon) + ".webp"));
  ASSERT_GE(files.size(), 12u);
  for (const auto& f : files) {
    engine::TexturePtr t = engine::Texture::LoadWebP(f.string());
    ASSERT_NE(t, nullptr) << f;
    EXPECT_LE(WorstEdgeGap(*t), 64) << f.filename() << ": a clear edge pixel is far darker than the tile";
  }
}

}  // namespace
