// The shell's pictures: setting and overlay icons (glyphs of the icon font, drawn white
// so images tint them), the check boxes ("checked" and "unchecked"), the loading dot,
// and the selection screen's toy buttons (Btn_Sprites/NAME): a pastel tile with a soft
// emblem drawn from signed distances and the toy's name in Comfortaa.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#include "tools/assetgen/common/Draw.h"
#include "tools/assetgen/common/Webp.h"

#include "tools/assetgen/Generator.h"

namespace {

using assetgen::Capsule;
using assetgen::Circle;
using assetgen::Hex;
using assetgen::Mix;
using assetgen::Rgba;

// Pixels stay in float and premultiplied while shapes pile up, so nothing is rounded between
// layers; Save alone turns them into straight 8-bit colour. The index is (y * w + x) * 4, row by
// row from the top.
struct Canvas {
  int w, h;
  std::vector<float> px;  // premultiplied RGBA
  Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0.0f) {}
  // Source-over of a colour with coverage.
  void Blend(int x, int y, Rgba c, float cover) {
    // Anything outside the canvas is dropped here, so shapes and glyph bitmaps may overhang the
    // border without clipping by the caller. The test on cover also skips pixels a glyph leaves
    // blank.
    if (x < 0 || y < 0 || x >= w || y >= h || cover <= 0.0f) return;
    float a = c.a * std::min(cover, 1.0f);
    float* p = &px[static_cast<size_t>((y * w + x) * 4)];
    // The new colour is multiplied by its own alpha and what lies below keeps the rest. White at a
    // = 0.5 over opaque black gives colour 0.5 + 0 * 0.5 = 0.5 and alpha 0.5 + 1 * 0.5 = 1.
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
  }
  // Fills where sdf < 0 with a one-pixel anti-aliased edge; `soft` widens it.
  void Fill(const std::function<float(float, float)>& sdf, const std::function<Rgba(float, float)>& color,
            float soft = 1.0f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Distances are taken at pixel centres, so a shape centred on 64 in a 128 px canvas covers
        // both halves alike.
        float fx = x + 0.5f, fy = y + 0.5f;
        float d = sdf(fx, fy);
        // The ramp is centred on the outline and is `soft` pixels wide. With soft = 14, d = -7
        // gives full cover, d = 0 gives 0.5, d = 3.5 gives 0.25 and d = 7 gives none.
        float cover = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        if (cover > 0) Blend(x, y, color(fx, fy), cover);
      }
  }
  void Fill(const std::function<float(float, float)>& sdf, Rgba c, float soft = 1.0f) {
    Fill(
        sdf, [c](float, float) { return c; }, soft);
  }
  // Fully clear pixels take the colour of their drawn neighbours (eight rings deep), so a
  // sampler that filters or shrinks the picture blends an edge with its own colour and not
  // with black: no dark seam along a tile's rounded corner.
  void BleedEdges(std::vector<uint8_t>& out) const {
    // The weight of a pixel's colour: its coverage when drawn, 1/255 once bled.
    std::vector<int> weight(static_cast<size_t>(w * h));
    // The weights come from the rounded alpha bytes, so a pixel whose faint coverage rounded to 0
    // counts as clear and gets its colour replaced too.
    for (size_t i = 0; i < weight.size(); ++i) weight[i] = out[i * 4 + 3];
    for (int ring = 0; ring < 8; ++ring) {
      // New weights go into a copy, so a pixel filled in this ring cannot feed its neighbours
      // until the next one. The colour spreads exactly one pixel per ring whatever the scan order.
      std::vector<int> next = weight;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          size_t i = static_cast<size_t>(y * w + x);
          if (weight[i] > 0) continue;
          long sum[3] = {0, 0, 0}, n = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              int nx = x + dx, ny = y + dy;
              if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
              size_t j = static_cast<size_t>(ny * w + nx);
              const int wj = weight[j];
              if (wj <= 0) continue;
              // Better covered neighbours count for more. Red 200 at alpha 255 beside red 100 at
              // alpha 51 gives (51000 + 5100) / 306, stored as 183.
              for (int k = 0; k < 3; ++k) sum[k] += long(out[j * 4 + k]) * wj;
              n += wj;
            }
          // No coloured neighbour yet: the pixel waits for a later ring, or stays black if it lies
          // more than eight pixels from the drawing. This also avoids dividing by zero.
          if (n == 0) continue;
          for (int k = 0; k < 3; ++k) out[i * 4 + k] = static_cast<uint8_t>(sum[k] / n);
          // Alpha is left at 0, so the picture looks the same. The first ring fills every clear
          // pixel that touches a drawn one, so later rings meet only weights of 1 and take a plain
          // average.
          next[i] = 1;
        }
      weight.swap(next);
    }
  }
  void Save(const std::filesystem::path& file) const {
    // Names may lead into a subfolder, as the toy tiles do with Btn_Sprites, so the folder is made
    // first.
    std::filesystem::create_directories(file.parent_path());
    std::vector<uint8_t> out(px.size());
    for (size_t i = 0; i < px.size(); i += 4) {
      float a = px[i + 3];
      for (int k = 0; k < 3; ++k) {
        // Undoes the premultiplication: 0.3 at alpha 0.5 becomes 0.6, stored as 153. Clear pixels
        // have no colour to recover and become black, which BleedEdges then replaces near the
        // drawing.
        float v = a > 0 ? px[i + k] / a : 0.0f;
        out[i + k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
      }
      out[i + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
    }
    // Has to follow the loop above, because it reads the finished alpha bytes as weights and
    // writes straight colours, not premultiplied ones.
    BleedEdges(out);
    // Rows are stored top first; our canvas has y growing downwards already.
    if (!assetgen::WritePicture(file.string(), w, h, out.data()))
      throw std::runtime_error("cannot write " + file.string());
  }
};

// A rounded box centred on (cx, cy).
float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
  return assetgen::RoundBox(x - cx, y - cy, hw, hh, r);
}

std::vector<unsigned char> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read font ") + path);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// stb_truetype does not copy the font: `info` keeps pointing into the bytes of `data`. The two
// must live together, and a copied Font would still read the first one's bytes, so fonts are
// passed by reference.
struct Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  explicit Font(const char* path) : data(ReadFile(path)) {
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
      throw std::runtime_error(std::string("bad font ") + path);
  }
  // Draws a line of text (UTF-8 ASCII subset or one code point) centred on (cx, baseline).
  void Draw(Canvas& c, const std::vector<int>& codepoints, float pixelHeight, float cx, float baseline,
            Rgba color) const {
    // This scale makes the font's ascent-to-descent span equal to pixelHeight, which is not the
    // same as the em size. Icon and HaloIcon convert for that before they call.
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    float width = 0;
    for (int cp : codepoints) {
      int adv, lsb;
      stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
      // The first pass only adds up the advances, to find where a centred line starts. Kerning is
      // not applied here or in the drawing pass, so the two agree.
      width += adv * scale;
    }
    float x = cx - width / 2;
    for (int cp : codepoints) {
      int adv, lsb, x0, y0, x1, y1;
      stbtt_GetCodepointHMetrics(&info, cp, &adv, &lsb);
      // The box is relative to the pen on the baseline with y growing downwards, so y0 is negative
      // for the part of a glyph above the baseline.
      stbtt_GetCodepointBitmapBox(&info, cp, scale, scale, &x0, &y0, &x1, &y1);
      int gw = x1 - x0, gh = y1 - y0;
      // A space has an empty box: there is nothing to draw, but the pen still moves on below.
      if (gw > 0 && gh > 0) {
        std::vector<unsigned char> bmp(static_cast<size_t>(gw * gh));
        // The fraction of the pen position goes into the rasteriser and the whole part into ox. At
        // x = 100.3 the glyph is drawn shifted by 0.3 and placed from column 100 + x0, which keeps
        // letter spacing even.
        float shift = x - std::floor(x);
        stbtt_MakeCodepointBitmapSubpixel(&info, bmp.data(), gw, gh, gw, scale, scale, shift, 0, cp);
        // Only x has subpixel placement; the baseline is cut to a whole pixel row.
        int ox = static_cast<int>(std::floor(x)) + x0, oy = static_cast<int>(baseline) + y0;
        for (int j = 0; j < gh; ++j)
          for (int i = 0; i < gw; ++i) c.Blend(ox + i, oy + j, color, bmp[static_cast<size_t>(j * gw + i)] / 255.0f);
      }
      x += adv * scale;
    }
  }
};

// Both fonts are read from these absolute paths on the machine that runs the tool; if one is
// absent, ReadFile throws.
const char* kIconFont = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
const char* kTextFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

void Icon(const Font& f, const assetgen::Context& ctx, const std::string& name, int codepoint) {
  Canvas c(128, 128);
  // Centres the glyph's box in the square, 104 px for the em.
  float scale = stbtt_ScaleForMappingEmToPixels(&f.info, 104.0f);
  int x0, y0, x1, y1;
  stbtt_GetCodepointBitmapBox(&f.info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
  // Puts the middle of the glyph's box on row 64. With y0 = -90 and y1 = -4 the baseline is 111,
  // and the box runs from 21 to 107. Across, Draw centres the advance width instead of the box.
  float baseline = 64.0f - (y0 + y1) * 0.5f;
  // Draw takes a pixel height, not a scale. The scale grows in proportion to the height, so
  // dividing by the scale for 1 px gives the height that makes Draw arrive at this same scale; the
  // two factors of 104 cancel.
  float pixelHeight = 104.0f * scale / stbtt_ScaleForPixelHeight(&f.info, 1.0f) / 104.0f;
  f.Draw(c, {codepoint}, pixelHeight, 64.0f, baseline, Hex(0xFFFFFF));
  c.Save(ctx.spritesDir() / (name + ".png"));
}

// An overlay icon that must read on any toy's backdrop, light or dark, also greyed: the
// white glyph over a soft dark halo. `slashed` crosses it out for the "off" state: a gap
// cut through the glyph and a white stroke in the gap, as the sound-off glyph draws it.
void HaloIcon(const Font& f, const assetgen::Context& ctx, const std::string& name, int codepoint, bool slashed) {
  const int n = 128;
  Canvas glyph(n, n);
  // A 96 px em leaves about 16 px on each side of the em square, more than the 10 px the halo
  // spreads.
  float scale = stbtt_ScaleForMappingEmToPixels(&f.info, 96.0f);
  int x0, y0, x1, y1;
  stbtt_GetCodepointBitmapBox(&f.info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
  float baseline = 64.0f - (y0 + y1) * 0.5f;
  float pixelHeight = 96.0f * scale / stbtt_ScaleForPixelHeight(&f.info, 1.0f) / 96.0f;
  f.Draw(glyph, {codepoint}, pixelHeight, 64.0f, baseline, Hex(0xFFFFFF));
  if (slashed) {
    // The gap and the stroke share these end points, so the stroke runs down the middle of the gap
    // with 13 - 5.5 = 7.5 px clear on either side.
    const float ax = 24, ay = 22, bx = 104, by = 106;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float d = Capsule(x + 0.5f, y + 0.5f, ax, ay, bx, by, 13.0f);
        // The reverse of Fill's ramp: 0 inside the gap, 1 outside it, and a one-pixel blend
        // between.
        float keep = std::clamp(d + 0.5f, 0.0f, 1.0f);
        float* p = &glyph.px[static_cast<size_t>((y * n + x) * 4)];
        // The pixels are premultiplied, so colour and alpha shrink together. Scaling alpha alone
        // would leave colours brighter than their coverage allows.
        for (int k = 0; k < 4; ++k) p[k] *= keep;
      }
    // Drawn after the cut, which would otherwise erase the stroke as well.
    glyph.Fill([=](float x, float y) { return Capsule(x, y, ax, ay, bx, by, 5.5f); }, Hex(0xFFFFFF));
  }
  // The halo: the glyph's coverage spread by two box blurs of radius 5.
  std::vector<float> a(static_cast<size_t>(n * n)), t(a.size());
  // Taken once the slash is finished, so the halo surrounds the stroke too.
  for (size_t i = 0; i < a.size(); ++i) a[i] = glyph.px[i * 4 + 3];
  const int r = 5;
  // Each pass blurs along rows into t, then along columns back into a. That costs 22 samples a
  // pixel in place of 121 for the full square, and two passes turn the flat box into a smoother
  // falloff reaching 10 px.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float sum = 0;
        // Past the border the edge pixel is repeated, so there are always 2 * r + 1 = 11 terms to
        // divide by.
        for (int k = -r; k <= r; ++k) sum += a[static_cast<size_t>(y * n + std::clamp(x + k, 0, n - 1))];
        t[static_cast<size_t>(y * n + x)] = sum / (2 * r + 1);
      }
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        float sum = 0;
        for (int k = -r; k <= r; ++k) sum += t[static_cast<size_t>(std::clamp(y + k, 0, n - 1) * n + x)];
        a[static_cast<size_t>(y * n + x)] = sum / (2 * r + 1);
      }
  }
  Canvas c(n, n);
  Rgba shade = Hex(0x1C2B36);
  // The gain of 2.2 fattens the blur before it is capped, and the final 0.5 limits the halo to
  // half opacity. A blurred value of 0.2 gives 0.22; anything from about 0.46 up gives 0.5.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) c.Blend(x, y, shade, std::min(1.0f, a[static_cast<size_t>(y * n + x)] * 2.2f) * 0.5f);
  for (size_t i = 0; i < c.px.size(); i += 4) {
    float ga = glyph.px[i + 3];
    // Lays the glyph over the halo. Both are already premultiplied, so they are added directly;
    // Blend expects a straight colour and would multiply by alpha again.
    for (int k = 0; k < 4; ++k) c.px[i + k] = glyph.px[i + k] + c.px[i + k] * (1 - ga);
  }
  c.Save(ctx.spritesDir() / (name + ".png"));
}

void CheckBox(const assetgen::Context& ctx, bool ticked) {
  Canvas c(128, 128);
  c.Fill([](float x, float y) { return RoundBox(x, y, 64, 64, 54, 54, 22); }, Hex(0xFFFFFF));
  // The inner box is 9 px smaller on each side than the white one, which leaves a white rim in
  // both states.
  c.Fill([](float x, float y) { return RoundBox(x, y, 64, 64, 45, 45, 15); }, ticked ? Hex(0x7FB7A4) : Hex(0xEEF3F1));
  if (ticked) {
    // The smaller of two distances is the union of the shapes. Filling both strokes at once keeps
    // their shared corner at (56, 84) free of a doubled edge.
    c.Fill(
        [](float x, float y) { return std::min(Capsule(x, y, 38, 66, 56, 84, 8), Capsule(x, y, 56, 84, 92, 44, 8)); },
        Hex(0xFFFFFF));
  }
  c.Save(ctx.spritesDir() / (ticked ? "checked.png" : "unchecked.png"));
}

void Dot(const assetgen::Context& ctx) {
  Canvas c(64, 64);
  c.Fill([](float x, float y) { return Circle(x, y, 32, 32, 26); }, Hex(0xFFFFFF));
  c.Save(ctx.spritesDir() / "shell_dot.png");
}

using Emblem = std::function<void(Canvas&, Rgba ink)>;

// One selection button: `sprite` names the output file, `label` is the text drawn on it, and
// `emblem` paints in the 360 px tile's own coordinates.
struct Toy {
  const char* sprite;
  const char* label;
  uint32_t top, bottom;  // tile gradient
  Emblem emblem;
};

// Layers go down from back to front: shadow, tile, sheen, emblem, label. Each blends over the ones
// before, so the order decides what is visible.
void ToyTile(const Font& text, const assetgen::Context& ctx, const Toy& t) {
  const int S = 360;
  Canvas c(S, S);
  Rgba top = Hex(t.top), bottom = Hex(t.bottom);
  // Soft shadow, then the tile.
  c.Fill([](float x, float y) { return RoundBox(x, y, 180, 186, 160, 160, 58); }, Hex(0x2F4A44, 0.18f), 14.0f);
  // The tile spans rows 18 to 338, so the gradient factor runs from 0 to 1 over exactly its
  // height; row 98 gives 0.25.
  c.Fill([](float x, float y) { return RoundBox(x, y, 180, 178, 160, 160, 56); },
         [&](float, float y) { return Mix(top, bottom, std::clamp((y - 18) / 320.0f, 0.0f, 1.0f)); });
  // A light sheen across the upper half, kept inside the tile's rounded corners.
  c.Fill([](float x, float y) { return std::max(Circle(x, y, 110, 40, 170), RoundBox(x, y, 180, 178, 160, 160, 56)); },
         Hex(0xFFFFFF, 0.12f), 2.0f);
  t.emblem(c, Hex(0xFFFFFF, 0.95f));
  // Each byte becomes one code point, so labels must be plain ASCII; a multi-byte UTF-8 letter
  // would turn into several wrong glyphs.
  std::vector<int> cps(t.label, t.label + std::char_traits<char>::length(t.label));
  // The text is neither wrapped nor shrunk, so a new label has to fit the 320 px tile at this
  // size.
  text.Draw(c, cps, 44.0f, 180.0f, 312.0f, Hex(0xFFFFFF));
  c.Save(ctx.spritesDir() / "Btn_Sprites" / (std::string(t.sprite) + ".png"));
}

// Emblems sit in the tile's upper part, around (180, 150).
std::vector<Toy> Toys() {
  // These helpers capture nothing, and the emblems copy them with [=]. That matters because the
  // emblems run after Toys has returned, when a captured reference would dangle.
  auto disc = [](Canvas& c, float x, float y, float r, Rgba k) {
    c.Fill([=](float px, float py) { return Circle(px, py, x, y, r); }, k);
  };
  auto ring = [](Canvas& c, float x, float y, float r, float w, Rgba k) {
    // Taking the absolute distance turns the disc's outline into a band, and w is half its width:
    // r = 34 with w = 4 covers radii 30 to 38.
    c.Fill([=](float px, float py) { return std::fabs(Circle(px, py, x, y, r)) - w; }, k);
  };
  auto capsule = [](Canvas& c, float ax, float ay, float bx, float by, float r, Rgba k) {
    c.Fill([=](float px, float py) { return Capsule(px, py, ax, ay, bx, by, r); }, k);
  };
  auto box = [](Canvas& c, float x, float y, float hw, float hh, float r, Rgba k) {
    c.Fill([=](float px, float py) { return RoundBox(px, py, x, y, hw, hh, r); }, k);
  };
  Rgba shade = Hex(0x000000, 0.10f);
  return {
      {"BubbleWrap", "Bubble Wrap", 0x9ED8E6, 0x6FB3CF,
       [=](Canvas& c, Rgba k) {
         for (int j = 0; j < 3; ++j)
           for (int i = 0; i < 3; ++i) {
             float x = 120 + i * 60.0f + (j % 2) * 0.0f, y = 90 + j * 56.0f;
             disc(c, x, y, 24, k);
             disc(c, x - 8, y - 8, 7, Hex(0xFFFFFF, 0.9f));
             ring(c, x, y, 24, 2, shade);
           }
       }},
      {"NeonMaze", "Neon Maze", 0x6C6FB8, 0x3E3F86,
       [=](Canvas& c, Rgba) {
         Rgba glow = Hex(0x8FF5E8);
         // The same band trick as `ring`, on a box: only a wall 10 px thick around the outline is
         // filled.
         c.Fill([](float x, float y) { return std::fabs(RoundBox(x, y, 180, 150, 95, 80, 10)) - 5; }, glow);
         c.Fill([](float x, float y) { return std::fabs(RoundBox(x, y, 180, 150, 55, 42, 8)) - 5; }, glow);
         box(c, 120, 150, 14, 6, 2, Hex(0x555799));
         disc(c, 180, 150, 14, Hex(0xFFD66E));
         // Over the solid dot this faint disc has the same colour and changes nothing, so only the
         // part between radii 14 and 28 shows, as a glow.
         disc(c, 180, 150, 28, Hex(0xFFD66E, 0.25f));
       }},
      {"PaintBall", "Paint Ball", 0xF6B7A8, 0xE58C8C,
       [=](Canvas& c, Rgba) {
         disc(c, 150, 140, 46, Hex(0x5FA8D3));
         disc(c, 215, 110, 26, Hex(0xFFD166));
         disc(c, 222, 180, 32, Hex(0x8AC926));
         disc(c, 120, 95, 12, Hex(0x5FA8D3));
         disc(c, 255, 150, 9, Hex(0xFFD166));
       }},
      {"SpongeBall", "Sponge Ball", 0xF9DE8B, 0xF0B95B,
       [=](Canvas& c, Rgba k) {
         disc(c, 180, 148, 76, k);
         // The spots use the tile's lower gradient colour, so they read as holes through the disc.
         for (auto [x, y, r] : {std::tuple{150.f, 120.f, 9.f},
                                {200.f, 110.f, 7.f},
                                {210.f, 165.f, 11.f},
                                {160.f, 180.f, 8.f},
                                {125.f, 158.f, 6.f},
                                {235.f, 135.f, 5.f}})
           disc(c, x, y, r, Hex(0xF0B95B, 0.8f));
       }},
      {"Slime", "Slime", 0xB9E4A8, 0x7CC58F,
       [=](Canvas& c, Rgba k) {
         c.Fill(
             [](float x, float y) {
               float a = Circle(x, y, 180, 165, 62), b = Circle(x, y, 130, 185, 40), d = Circle(x, y, 232, 182, 42);
               float u = std::min({a, b, d});
               // Subtracting 4 pushes the joined outline out by 4 px, so the radii 62, 40 and 42
               // act as 66, 44 and 46.
               return u - 4.0f;
             },
             k);
         disc(c, 160, 140, 12, Hex(0x7CC58F));
         disc(c, 205, 140, 12, Hex(0x7CC58F));
       }},
      {"PaperShredder", "Shredder", 0xC9D6DF, 0x8FA6B5,
       [=](Canvas& c, Rgba k) {
         box(c, 180, 100, 64, 44, 8, k);
         // Drawn over the first box, whose bottom at row 144 it hides from row 138 on. The strips
         // below start at row 183, just under this box's lower edge at 182.
         box(c, 180, 160, 92, 22, 12, Hex(0x56707F));
         for (int i = 0; i < 6; ++i) box(c, 132 + i * 19.0f, 205, 5, 22, 3, k);
       }},
      {"PenClicker", "Pen Clicker", 0xA8C8F0, 0x6F93D6,
       [=](Canvas& c, Rgba k) {
         capsule(c, 110, 220, 240, 90, 20, k);
         capsule(c, 240, 90, 262, 68, 11, Hex(0xFFD166));
         capsule(c, 102, 228, 92, 238, 6, Hex(0x3E5C9A));
         capsule(c, 185, 130, 215, 100, 4, Hex(0x6F93D6));
       }},
      {"Mandala", "Mandala", 0xD7B8F0, 0xA887D6,
       [=](Canvas& c, Rgba k) {
         for (int i = 0; i < 8; ++i) {
           // Steps of 45 degrees. Neighbouring centres are about 44 px apart and the discs 40 px
           // wide, so they stay separate, while their inner edges at radius 38 just meet the ring.
           float a = i * 3.14159265f / 4;
           disc(c, 180 + std::cos(a) * 58, 150 + std::sin(a) * 58, 20, k);
         }
         ring(c, 180, 150, 34, 4, k);
         disc(c, 180, 150, 14, Hex(0xFFD166));
       }},
      {"GrassMowing", "Grass Mowing", 0xBFE8B0, 0x6DBE7A,
       [=](Canvas& c, Rgba) {
         for (int i = 0; i < 9; ++i) {
           float x = 100 + i * 20.0f;
           // A fixed scramble in place of a random source, so each run draws the same picture: the
           // heights go 60, 80, 100, 70, 90 and then repeat.
           float hgt = 60 + (i * 37 % 5) * 10.0f;
           capsule(c, x, 220, x + 6, 220 - hgt, 6, Hex(0x3F8F4F));
         }
         box(c, 250, 195, 40, 24, 10, Hex(0xE85D5D));
         disc(c, 225, 225, 12, Hex(0x394B44));
         disc(c, 275, 225, 12, Hex(0x394B44));
       }},
      {"Colouring", "Colouring", 0xFFD3B6, 0xF3A683,
       [=](Canvas& c, Rgba k) {
         capsule(c, 110, 200, 245, 105, 16, Hex(0x7E5BEF));
         capsule(c, 245, 105, 268, 88, 16, k);
         for (auto [x, y] : {std::pair{130.f, 100.f}, {170.f, 80.f}, {250.f, 180.f}, {215.f, 205.f}}) {
           capsule(c, x - 10, y, x + 10, y, 3, k);
           capsule(c, x, y - 10, x, y + 10, 3, k);
         }
       }},
      {"Popcorn", "Popcorn", 0xFFE7A3, 0xF5C26B,
       [=](Canvas& c, Rgba k) {
         for (auto [x, y, r] : {std::tuple{150.f, 110.f, 28.f},
                                {195.f, 100.f, 30.f},
                                {225.f, 135.f, 26.f},
                                {170.f, 145.f, 30.f},
                                {130.f, 150.f, 24.f}})
           disc(c, x, y, r, k);
         c.Fill(
             [](float x, float y) {
               float top = 160, bottom = 235;
               // A huge distance means no cover, which cuts the shape off straight at the top and
               // bottom with no soft edge.
               if (y < top || y > bottom) return 1e9f;
               // The half width shrinks from 70 at row 160 to 51.25 at row 235, giving a tapered
               // tub.
               float half = 70 - (y - top) * 0.25f;
               return std::fabs(x - 180) - half;
             },
             Hex(0xE85D5D));
       }},
      {"AmbientSounds", "Ambient Sounds", 0xA9D8D0, 0x6EB2B8,
       [=](Canvas& c, Rgba k) {
         for (int i = 0; i < 5; ++i) {
           // The remainders run 0, 1, 2, 3, 0, so the bars are 30, 50, 70, 90 and 30 px long, plus
           // a 9 px round cap at each end.
           float h = 30 + ((i * 53) % 4) * 20.0f;
           capsule(c, 120 + i * 30.0f, 150 - h / 2, 120 + i * 30.0f, 150 + h / 2, 9, k);
         }
       }},
      {"Dice", "Dice", 0xF2B8C6, 0xD98BA4,
       [=](Canvas& c, Rgba k) {
         box(c, 150, 155, 50, 50, 14, k);
         box(c, 225, 120, 40, 40, 12, Hex(0xFFFFFF, 0.85f));
         Rgba pip = Hex(0xD98BA4);
         for (auto [x, y] : {std::pair{130.f, 135.f}, {170.f, 175.f}, {150.f, 155.f}}) disc(c, x, y, 8, pip);
         for (auto [x, y] : {std::pair{212.f, 107.f}, {238.f, 133.f}}) disc(c, x, y, 7, pip);
       }},
      {"FishPond", "Fish Pond", 0x9FD3F0, 0x5C9FD6,
       [=](Canvas& c, Rgba) {
         ring(c, 180, 150, 85, 3, Hex(0xFFFFFF, 0.5f));
         ring(c, 180, 150, 60, 3, Hex(0xFFFFFF, 0.35f));
         c.Fill(
             [](float x, float y) {
               float dx = (x - 170) / 52, dy = (y - 150) / 28;
               // An approximate distance to an ellipse with half axes 52 and 28. Multiplying by 28
               // brings it back to pixels, exact straight up and down; at the left and right tips
               // it grows more slowly, so the edge is a little softer there.
               return (std::sqrt(dx * dx + dy * dy) - 1) * 28;
             },
             Hex(0xFF9F5A));
         c.Fill(
             [](float x, float y) {
               // A triangle opening to the right: its half height is 0 at x = 215, 13 at 235 and
               // 26 at 255. The point lies inside the ellipse, which ends at x = 222, so the two
               // join without a gap.
               float t = (x - 215) / 40;
               if (t < 0 || t > 1) return 1e9f;
               return std::fabs(y - 150) - t * 26;
             },
             Hex(0xFF9F5A));
         disc(c, 145, 145, 5, Hex(0x26435A));
       }},
      {"RollingBalls", "Rolling Balls", 0xC6C1F0, 0x8F89D6,
       [=](Canvas& c, Rgba k) {
         disc(c, 135, 170, 36, Hex(0xFFD166));
         disc(c, 205, 125, 44, k);
         disc(c, 245, 195, 26, Hex(0x7FDBCA));
         disc(c, 192, 110, 10, Hex(0xFFFFFF));
       }},
      {"TileDrawing", "Tile Drawing", 0xF7C6A3, 0xE69A8D,
       [=](Canvas& c, Rgba k) {
         for (int j = 0; j < 2; ++j)
           for (int i = 0; i < 2; ++i) {
             // Steps of 72 px between boxes 64 px wide leave a gap of 8.
             float x = 145 + i * 72.0f, y = 115 + j * 72.0f;
             box(c, x, y, 32, 32, 8, k);
             capsule(c, x - 18, y + 14, x + 18, y - 14, 5, Hex(0x7E5BEF));
           }
       }},
      // The more-apps tile draws only its ground and label: its four app squares are
      // buttons of their own on top, each drawn exactly where it takes taps.
      {"MoreApps", "More Apps", 0xDDE6EA, 0xAFC2CB, [=](Canvas&, Rgba) {}},
  };
}

// Both fonts are loaded once and shared by all the pictures. A missing font or a failed write
// throws, and the pictures after it are not made.
void GenerateShellSprites(const assetgen::Context& ctx) {
  Font icons(kIconFont);
  Font text(kTextFont);
  // Each name becomes the file name and each code point picks the glyph in the icon font, so a new
  // plain icon needs only a new row.
  struct {
    const char* name;
    int cp;
  } glyphs[] = {
      {"shell_sound_on", 0xE050},  {"shell_sound_off", 0xE04F}, {"shell_music_on", 0xE405},
      {"shell_music_off", 0xE440}, {"shell_cam", 0xE412},       {"shell_change", 0xE8D4},
      {"shell_palette", 0xE40A},   {"shell_gallery", 0xE413},   {"shell_headphones", 0xE310},
  };
  for (auto& g : glyphs) Icon(icons, ctx, g.name, g.cp);
  // The overlay's vibrate toggle, on and off.
  HaloIcon(icons, ctx, "shell_vibrate", 0xE62D, false);
  HaloIcon(icons, ctx, "shell_vibrate_off", 0xE62D, true);
  CheckBox(ctx, true);
  CheckBox(ctx, false);
  Dot(ctx);
  // ToyTile calls every emblem without a check, so a toy with nothing to draw still needs an empty
  // lambda; an empty std::function would throw.
  for (const Toy& t : Toys()) ToyTile(text, ctx, t);
}

}  // namespace

ASSETGEN_REGISTER("sprites/shell", GenerateShellSprites);
