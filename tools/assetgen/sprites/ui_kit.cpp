// The UI kit: 9-sliceable rounded panels and buttons, pills, circles (solid, ring, soft
// glow) and a plain white square, all white so images tint them. Drawn from signed
// distances with a one-pixel anti-aliased edge at the size a 1080 x 1920 screen shows them;
// each sliced sprite's NAME.json carries its border (left, bottom, right, top).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/common/Webp.h"

#include "tools/assetgen/Generator.h"

namespace {

using Sdf = std::function<float(float x, float y)>;

// Coverage of a pixel by sdf < 0, with a one-pixel ramp at the edge.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  float qx = std::abs(x - cx) - (hw - r), qy = std::abs(y - cy) - (hh - r);
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

struct Picture {
  int w, h;
  std::vector<uint8_t> rgba;
  Picture(int width, int height) : w(width), h(height), rgba(size_t(width) * size_t(height) * 4, 0) {}
  // White with alpha = f(x, y) in 0..1; rows are written top first as PNG wants.
  void Alpha(const std::function<float(float, float)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float a = std::clamp(f(float(x) + 0.5f, float(h - y) - 0.5f), 0.0f, 1.0f);
        uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = uint8_t(std::lround(a * 255.0f));
      }
  }
  void Save(const assetgen::Context& ctx, const std::string& name, const std::string& json) const {
    std::filesystem::create_directories(ctx.spritesDir());
    std::string base = (ctx.spritesDir() / name).string();
    assetgen::WritePicture(base + ".png", w, h, rgba.data());
    std::ofstream(base + ".json") << json << "\n";
  }
};

std::string SlicedJson(int border) {
  std::string b = std::to_string(border);
  return "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": 100, \"border\": [" + b + ", " + b + ", " + b + ", " + b + "]}";
}

void RoundedPanel(const assetgen::Context& ctx, const std::string& name, int radius, float outline) {
  int size = radius * 2 + 4;  // corners plus a thin stretchable middle
  Picture p(size, size);
  float c = float(size) * 0.5f;
  p.Alpha([&](float x, float y) {
    float d = RoundedBox(x, y, c, c, c, c, float(radius));
    if (outline <= 0.0f) return Cover(d);
    return Cover(d) * (1.0f - Cover(d + outline));  // a ring of the given width
  });
  p.Save(ctx, name, SlicedJson(radius + 1));
}

void Circle(const assetgen::Context& ctx, const std::string& name, int diameter, float ring, bool glow) {
  Picture p(diameter, diameter);
  float c = float(diameter) * 0.5f, r = c - 1.0f;
  p.Alpha([&](float x, float y) {
    float d = std::hypot(x - c, y - c) - r;
    if (glow) {
      float k = std::clamp(1.0f - std::hypot(x - c, y - c) / c, 0.0f, 1.0f);
      return k * k;
    }
    if (ring > 0.0f) return Cover(d) * (1.0f - Cover(d + ring));
    return Cover(d);
  });
  p.Save(ctx, name, "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": " + std::to_string(diameter) + "}");
}

void Generate(const assetgen::Context& ctx) {
  // Panels and buttons at the radii the 1080-wide reference screen uses.
  RoundedPanel(ctx, "ui_panel", 48, 0.0f);
  RoundedPanel(ctx, "ui_panel_small", 24, 0.0f);
  RoundedPanel(ctx, "ui_panel_outline", 48, 6.0f);
  RoundedPanel(ctx, "ui_button", 36, 0.0f);
  RoundedPanel(ctx, "ui_button_outline", 36, 5.0f);
  RoundedPanel(ctx, "ui_pill", 60, 0.0f);
  Circle(ctx, "ui_circle", 256, 0.0f, false);
  Circle(ctx, "ui_ring", 256, 12.0f, false);
  Circle(ctx, "ui_glow", 256, 0.0f, true);
  Circle(ctx, "ui_dot", 32, 0.0f, false);
  Picture white(4, 4);
  white.Alpha([](float, float) { return 1.0f; });
  white.Save(ctx, "ui_white", "{\"pivot\": [0.5, 0.5], \"pixelsPerUnit\": 4, \"border\": [1, 1, 1, 1]}");
  // A soft drop shadow panel: the alpha falls off over 24 px outside a rounded box.
  int size = 48 * 2 + 48 + 4;
  Picture shadow(size, size);
  float c = float(size) * 0.5f;
  shadow.Alpha([&](float x, float y) {
    float d = RoundedBox(x, y, c, c, c - 24.0f, c - 24.0f, 48.0f);
    float k = std::clamp(1.0f - (d + 4.0f) / 28.0f, 0.0f, 1.0f);
    return k * k * 0.6f;
  });
  shadow.Save(ctx, "ui_shadow", SlicedJson(73));
}

}  // namespace

ASSETGEN_REGISTER("sprites/ui", Generate);
