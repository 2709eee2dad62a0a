// FontLibrary: the UI's fonts (Comfortaa regular and bold, the Material Design icon font,
// DejaVu Sans for characters the others lack) rasterised with stb_truetype into one glyph
// atlas texture of one byte a pixel (Alpha8: drawn as white with the glyph's coverage as
// alpha).
//
// Glyphs are rasterised at the exact pixel size they appear on screen (no scaling of
// bitmaps), on first use, and kept. The atlas is as tall as the glyphs need: it starts
// as a 1024 x 512 band and doubles its height, keeping its glyphs, up to 1024 x 1024;
// when that is full it restarts at 2048 x 2048, and when that is full it is cleared.
// Each growth or restart puts generation() up, so texts lay themselves out again. Font files are read once, on first
// use; a missing file is logged and its face falls back to the next available one.
#pragma once
#include <cstdint>
#include <string_view>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine::ui {

enum class FontFace : uint8_t { Regular, Bold, Icons };

struct GlyphInfo {
  float advance = 0.0f;       // pixels at the rasterised size
  int x0 = 0, y0 = 0;         // bitmap box relative to the pen on the baseline, y up
  int width = 0, height = 0;  // 0 for blank glyphs (space)
  Vec4 uv{0.0f};              // u0, v0, u1, v1 in the atlas
  uint16_t font = 0;          // which font file the glyph came from (kerning pairs)
  uint16_t index = 0;         // glyph index in that font
};

struct FontMetrics {
  float ascent = 0.0f;   // pixels above the baseline
  float descent = 0.0f;  // pixels below (positive)
  float lineGap = 0.0f;
  float lineHeight() const { return ascent + descent + lineGap; }
};

class FontLibrary {
 public:
  static FontLibrary& Get();

  bool HasFace(FontFace face);
  FontMetrics Metrics(FontFace face, int pixelSize);
  // The glyph of a code point at a pixel size (rasterised on first use); nullptr only
  // when no font can be read at all. A code point no font has gives the fallback box.
  const GlyphInfo* Glyph(FontFace face, uint32_t codepoint, int pixelSize);
  float Kerning(const GlyphInfo& left, const GlyphInfo& right, int pixelSize);

  const Texture* atlas();
  TexturePtr atlasShared();
  uint32_t generation() const { return generation_; }
  // Frees atlases replaced by a growth or restart; called before a frame's overlay is
  // built (the last one's quads are drawn by then).
  void ReleaseRetired();
  size_t glyphCount() const;

  // Icon names of the Material Design icon font ("settings", "volume_up", ...) -> code
  // point; 0 when the name is unknown.
  static uint32_t IconCodepoint(std::string_view name);

  // Tests: forget every glyph and start an empty atlas of this size (square when height
  // is 0).
  void ResetAtlasForTest(int size, int height = 0);

  FontLibrary();
  ~FontLibrary();

 private:
  struct Impl;
  Impl* impl_;
  uint32_t generation_ = 1;
};

// Decodes one UTF-8 code point at text[i], advancing i; malformed bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace engine::ui
