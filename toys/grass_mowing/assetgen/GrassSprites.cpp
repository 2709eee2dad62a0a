// Grass mowing pictures: grass_ground, the mown lawn under the blades (short grass of
// fine speckles over soft patches of lighter and darker green), tiling seamlessly.
// 256 x 256, deterministic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/assetgen/Generator.h"
#include "tools/assetgen/common/Webp.h"

namespace {

// Unsigned arithmetic wraps on overflow by definition, and the low 16 bits are scaled to 0 to 1
// inclusive, so a given cell yields the same value on each run.
float Hash(int x, int y) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Value noise that wraps every `period` cells.
float Noise(float x, float y, int period) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // Eases the fractions so the slope is zero at cell borders and the grid does not show: 0.25
  // becomes 0.0625 * 2.5 = 0.156.
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  // The second remainder brings negative cells into range as well: with period 4, cell 4 reads
  // cell 0 and cell -1 reads cell 3.
  auto h = [&](int a, int b) { return Hash(((a % period) + period) % period, ((b % period) + period) % period); };
  return (h(ix, iy) * (1 - fx) + h(ix + 1, iy) * fx) * (1 - fy) +
         (h(ix, iy + 1) * (1 - fx) + h(ix + 1, iy + 1) * fx) * fy;
}

void Generate(const assetgen::Context& ctx) {
  const int n = 256;
  std::vector<uint8_t> png(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) / n, v = float(y) / n;
      // Scale and period must stay equal, or the right edge would not meet the left one.
      const float patches = 0.6f * Noise(u * 4, v * 4, 4) + 0.4f * Noise(u * 8, v * 8, 8);
      const float fine = Hash(x, y), blade = Noise(u * 64, v * 64, 64);
      // k runs from 0.71 to 1.15, so green peaks near 0.67 and the clamps below do not cut into
      // it.
      const float k = 0.82f + 0.22f * patches + 0.1f * (fine - 0.5f) + 0.12f * (blade - 0.5f);
      uint8_t* o = png.data() + (size_t(y) * n + x) * 4;
      const float r = 0.36f * k, g = 0.58f * k, b = 0.22f * k;
      o[0] = uint8_t(std::clamp(r, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[1] = uint8_t(std::clamp(g, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[2] = uint8_t(std::clamp(b, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[3] = 255;
    }
  const std::string base = (ctx.spritesDir() / "grass_ground").string();
  assetgen::WritePicture(base + ".png", n, n, png.data());
  std::ofstream(base + ".json") << "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": 256, \"wrap\": \"repeat\"}\n";
}

}  // namespace

ASSETGEN_REGISTER("sprites/grass_mowing", Generate);
