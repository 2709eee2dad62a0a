/*
 * Renders a sprite by averaging four shade samples for each pixel, then writes the picture and a
 * JSON file with its pivot and scale. The sprites folder must already exist.
 */
#include "tools/assetgen/common/Sprite.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "tools/assetgen/common/Webp.h"

namespace assetgen {

void WriteSprite(const Context& ctx, const std::string& name, int w, int h, float ppu, const SpriteShade& shade,
                 float pivotY) {
  constexpr int kSub = 2;
  std::vector<uint8_t> png(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < w; ++px) {
      float acc[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          // For h = 256 the top row samples y at 255.75 and 255.25.
          const float fx = px + (sx + 0.5f) / kSub, fy = h - (py + (sy + 0.5f) / kSub);  // y up
          const Rgba c = shade(fx, fy, w, h);
          acc[0] += c.r * c.a, acc[1] += c.g * c.a, acc[2] += c.b * c.a, acc[3] += c.a;
        }
      const size_t o = (static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)) * 4;
      // Dividing by the summed alpha undoes the weighting: one opaque red sample among three clear
      // ones stays full red, with alpha 64. A fully clear pixel becomes black instead of dividing
      // by zero.
      for (size_t k = 0; k < 3; ++k) png[o + k] = byte(acc[3] > 0 ? acc[k] / acc[3] : 0);
      png[o + 3] = byte(acc[3] / (kSub * kSub));
    }
  const std::string base = (ctx.spritesDir() / name).string();
  WritePicture(base + ".png", w, h, png.data());
  std::ofstream(base + ".json") << "{\"pivot\": [0.5, " << pivotY << "], \"pixelsPerUnit\": " << ppu << "}\n";
}

}  // namespace assetgen
