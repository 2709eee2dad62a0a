/*
 * Loads the UI's font files on demand, rasterises glyphs into a shared atlas and decodes the UTF-8
 * text that names them. Glyph picks a file, looks for a cached entry and otherwise packs and
 * uploads a new bitmap. The glyph map, packing cursor and atlas texture describe one layout and
 * have to change together. When that layout changes, generation_ goes up so that stored
 * coordinates can be renewed, and the replaced texture is parked until ReleaseRetired.
 */
#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

#include <stb/stb_truetype.h>  // font rasteriser (implementation in TruetypeImpl.cpp)

namespace engine::ui {

namespace {

// The first three slots follow the order of FontFace, because a face is cast straight to an index
// here. A new face has to go before the fallback, with kFallback moved along.
constexpr int kFontFiles = 4;  // Regular, Bold, Icons, Fallback
// Each row is tried from left to right until one file loads; a null entry is skipped.
const char* const kFontPaths[kFontFiles][2] = {
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf", nullptr},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr},
};
constexpr int kFallback = 3;
// The atlas starts as a band of the full width and doubles its height (keeping every
// glyph where it is) until it is square; a full square one restarts at twice the side.
constexpr int kInitialAtlas = 1024;
constexpr int kInitialAtlasHeight = 512;
constexpr int kMaxAtlas = 2048;
// Gap left before and below each glyph, so neighbours in the atlas never touch.
constexpr int kPad = 1;
// Must stay below 65536: the size fills the low 16 bits of the glyph key.
constexpr int kMaxPixelSize = 512;

struct FontFile {
  bool tried = false;
  bool ok = false;
  // The stb info keeps pointers into these bytes, so they must stay alive and unmoved for as long
  // as info is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
};

struct IconName {
  const char* name;
  uint32_t codepoint;
};
// The icons the app's screens use, by their names in the icon font.
const IconName kIcons[] = {
    {"add", 0xe145},
    {"arrow_back", 0xe5c4},
    {"arrow_forward", 0xe5c8},
    {"autorenew", 0xe863},
    {"brush", 0xe3ae},
    {"cached", 0xe86a},
    {"camera_alt", 0xe3b0},
    {"check", 0xe5ca},
    {"check_box", 0xe834},
    {"check_box_outline_blank", 0xe835},
    {"chevron_left", 0xe5cb},
    {"chevron_right", 0xe5cc},
    {"close", 0xe5cd},
    {"collections", 0xe3b6},
    {"color_lens", 0xe3b7},
    {"delete", 0xe872},
    {"done", 0xe876},
    {"favorite", 0xe87d},
    {"grid_on", 0xe3ec},
    {"headset", 0xe310},
    {"home", 0xe88a},
    {"image", 0xe3f4},
    {"info", 0xe88e},
    {"music_note", 0xe405},
    {"music_off", 0xe440},
    {"palette", 0xe40a},
    {"pause", 0xe034},
    {"photo", 0xe410},
    {"photo_camera", 0xe412},
    {"play_arrow", 0xe037},
    {"refresh", 0xe5d5},
    {"remove", 0xe15b},
    {"settings", 0xe8b8},
    {"share", 0xe80d},
    {"shuffle", 0xe043},
    {"star", 0xe838},
    {"star_border", 0xe83a},
    {"swap_horiz", 0xe8d4},
    {"thumb_up", 0xe8dc},
    {"vibration", 0xe62d},
    {"volume_off", 0xe04f},
    {"volume_up", 0xe050},
    {"radio_button_checked", 0xe837},
    {"radio_button_unchecked", 0xe836},
};

}  // namespace

struct FontLibrary::Impl {
  FontFile files[kFontFiles];
  std::unordered_map<uint64_t, GlyphInfo> glyphs;
  TexturePtr atlas;
  // Atlases replaced by a growth or restart: quads already queued this frame still point
  // at them, so they live until the next frame's overlay is built.
  std::vector<TexturePtr> retired;
  int atlasSize = kInitialAtlas;  // width
  int atlasHeight = kInitialAtlasHeight;
  // shelfX is the next free column, shelfY the bottom of the current row and shelfH the tallest
  // glyph in it, padding included.
  int shelfX = 0, shelfY = 0, shelfH = 0;  // packing cursor (rows grow upwards)
  // Scratch for one glyph at a time, kept to avoid allocating anew: coverage takes stb's bitmap,
  // rows the flipped copy that is uploaded.
  std::vector<uint8_t> coverage;
  std::vector<uint8_t> rows;

  FontFile* File(int i) {
    FontFile& f = files[i];
    if (f.tried) return f.ok ? &f : nullptr;
    // Set before loading, so a missing font is searched for and logged once rather than at every
    // glyph.
    f.tried = true;
    for (const char* path : kFontPaths[i]) {
      if (!path) continue;
      if (!ReadFileBytes(path, f.data, nullptr, size_t(64) << 20)) continue;
      int offset = stbtt_GetFontOffsetForIndex(f.data.data(), 0);
      if (offset >= 0 && stbtt_InitFont(&f.info, f.data.data(), offset)) {
        f.ok = true;
        return &f;
      }
      LogError("ui: font file ", path, " cannot be read as a font");
    }
    if (kFontPaths[i][0]) LogError("ui: font ", kFontPaths[i][0], " is missing; using a fallback font");
    return nullptr;
  }

  // The file a face draws from, or the fallback.
  int FileFor(FontFace face) {
    int i = static_cast<int>(face);
    // The face's own file comes first, then the fallback, then Regular; -1 means no font at all
    // could be read.
    if (File(i)) return i;
    if (File(kFallback)) return kFallback;
    if (File(0)) return 0;
    return -1;
  }

  void EnsureAtlas() {
    if (!atlas) {
      atlas = Texture::CreateAlpha8(atlasSize, atlasHeight);
      atlas->name = "ui-glyph-atlas";
    }
  }

  // Twice the height, the glyphs copied to the same pixels; their v coordinates are
  // worked out again. The old texture lives on for quads already queued this frame.
  void GrowHeight() {
    const int oldH = atlasHeight;
    atlasHeight = std::min(atlasHeight * 2, atlasSize);
    TexturePtr grown = Texture::CreateAlpha8(atlasSize, atlasHeight);
    grown->name = atlas->name;
    // The width is unchanged, so the old pixels can be copied as one block with their rows still
    // lined up.
    grown->SetAlpha8(0, 0, atlasSize, oldH, atlas->pixels());
    retired.push_back(std::move(atlas));
    atlas = std::move(grown);
    const float inv = 1.0f / static_cast<float>(atlasHeight);
    for (auto& [key, g] : glyphs) {
      // Recovers the whole pixel row before dividing by the new height, so repeated growth adds no
      // drift. Row 100 of 512 is v 0.1953; it rounds back to 100 and becomes 0.0977 of 1024.
      // Entries are changed in place, so pointers to them stay good, but copied coordinates go
      // stale.
      g.uv.y = std::round(g.uv.y * static_cast<float>(oldH)) * inv;
      g.uv.w = std::round(g.uv.w * static_cast<float>(oldH)) * inv;
    }
  }

  bool Pack(int w, int h, int& x, int& y) {
    EnsureAtlas();
    if (w + kPad > atlasSize || h + kPad > atlasSize) return false;
    // The row is full: the next one starts above its tallest glyph. Space left over shorter glyphs
    // is not used again.
    if (shelfX + w + kPad > atlasSize) {
      shelfY += shelfH;
      shelfX = 0;
      shelfH = 0;
    }
    while (shelfY + h + kPad > atlasHeight && atlasHeight < atlasSize) GrowHeight();
    // Height has reached the width and there is still no room; the caller has to restart the
    // atlas.
    if (shelfY + h + kPad > atlasHeight) return false;
    // In an empty 1024-wide atlas a 20 x 30 glyph lands at (1, 1), leaving shelfX at 21 and shelfH
    // at 31. The next glyph starts at x 22.
    x = shelfX + kPad;
    y = shelfY + kPad;
    shelfX += w + kPad;
    shelfH = std::max(shelfH, h + kPad);
    return true;
  }

  // Starts empty at size x height.
  void Reset(int size, int height) {
    // Ends the life of every GlyphInfo pointer handed out so far. Raising generation_ is left to
    // the caller.
    glyphs.clear();
    if (atlas && size == atlasSize && height == atlasHeight) {
      atlas->Fill(Color(1, 1, 1, 0));  // same texture object: queued quads stay valid
    } else {
      if (atlas) retired.push_back(std::move(atlas));
      // With no atlas set, the next EnsureAtlas creates one at the size stored below.
      atlas.reset();
    }
    atlasSize = size;
    atlasHeight = height;
    shelfX = shelfY = shelfH = 0;
  }
};

FontLibrary& FontLibrary::Get() {
  // Kept for the whole process and never destroyed: its atlas must not outlive the
  // renderer's release queue during static destruction.
  static FontLibrary* lib = new FontLibrary;
  return *lib;
}

FontLibrary::FontLibrary() : impl_(new Impl) {}
FontLibrary::~FontLibrary() { delete impl_; }

// Asks for the face's own file, at either of its paths, and loads it if need be. False does not
// mean the face cannot draw, since Glyph may still use the fallback.
bool FontLibrary::HasFace(FontFace face) { return impl_->File(static_cast<int>(face)) != nullptr; }

FontMetrics FontLibrary::Metrics(FontFace face, int px) {
  FontMetrics m;
  int f = impl_->FileFor(face);
  if (f < 0) return m;
  const stbtt_fontinfo& info = impl_->files[f].info;
  float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
  int a, d, g;
  stbtt_GetFontVMetrics(&info, &a, &d, &g);
  m.ascent = a * scale;
  // stb reports the descent as a negative number; FontMetrics keeps it positive.
  m.descent = -d * scale;
  m.lineGap = g * scale;
  return m;
}

const GlyphInfo* FontLibrary::Glyph(FontFace face, uint32_t cp, int px) {
  px = std::clamp(px, 1, kMaxPixelSize);
  int f = impl_->FileFor(face);
  if (f < 0) return nullptr;
  int index = stbtt_FindGlyphIndex(&impl_->files[f].info, static_cast<int>(cp));
  // Index 0 is a font's missing-glyph entry, so the fallback font is asked before settling for it.
  // Icons are left out: an unknown icon stays the icon font's own glyph 0 instead of turning into
  // a letter.
  if (index == 0 && f != kFallback && face != FontFace::Icons && impl_->File(kFallback)) {
    int fb = stbtt_FindGlyphIndex(&impl_->files[kFallback].info, static_cast<int>(cp));
    if (fb != 0) {
      f = kFallback;
      index = fb;
    }
  }
  // File, glyph index and size share one number: file 1, index 36 at 20 pixels is (1 << 48) | (36
  // << 16) | 20. Keying by index lets code points that share a glyph share its bitmap.
  uint64_t key =
      (static_cast<uint64_t>(f) << 48) | (static_cast<uint64_t>(index & 0xffff) << 16) | static_cast<uint64_t>(px);
  auto it = impl_->glyphs.find(key);
  if (it != impl_->glyphs.end()) return &it->second;

  const stbtt_fontinfo& info = impl_->files[f].info;
  float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
  GlyphInfo g;
  g.font = static_cast<uint16_t>(f);
  g.index = static_cast<uint16_t>(index);
  int adv, lsb;
  stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
  g.advance = adv * scale;
  int ix0, iy0, ix1, iy1;
  stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &ix0, &iy0, &ix1, &iy1);
  int w = ix1 - ix0, h = iy1 - iy0;
  // Blank glyphs such as a space take no atlas room but are still cached for their advance.
  if (w > 0 && h > 0) {
    int ax, ay;
    // Remembered to notice growth inside Pack, which moves the v coordinates of glyphs already
    // handed out.
    const int height = impl_->atlasHeight;
    if (!impl_->Pack(w, h, ax, ay)) {
      // Full: grow once, then start over; texts notice the new generation.
      const int side = std::min(impl_->atlasSize * 2, kMaxAtlas);
      // The first restart goes from 1024 to 2048 a side; later ones stay at 2048 and only clear
      // it. Glyphs still in use are rasterised again when next asked for.
      impl_->Reset(side, side);
      ++generation_;
      LogInfo("ui: glyph atlas full; restarted at ", impl_->atlasSize, " pixels");
      if (!impl_->Pack(w, h, ax, ay)) return nullptr;
    } else if (impl_->atlasHeight != height) {
      ++generation_;  // texts lay out again with the new v coordinates
      LogDebug("ui: glyph atlas grown to ", impl_->atlasSize, "x", impl_->atlasHeight, " pixels");
    }
    impl_->coverage.assign(static_cast<size_t>(w) * h, 0);
    stbtt_MakeGlyphBitmap(&info, impl_->coverage.data(), w, h, w, scale, scale, index);
    impl_->rows.resize(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row)  // bitmap rows run top-down, the atlas bottom-up
      std::copy_n(&impl_->coverage[static_cast<size_t>(h - 1 - row) * w], w,
                  &impl_->rows[static_cast<size_t>(row) * w]);
    impl_->atlas->SetAlpha8(ax, ay, w, h, impl_->rows.data());
    // Read after packing, since Pack or Reset may have changed the atlas size.
    const float iu = 1.0f / static_cast<float>(impl_->atlasSize), iv = 1.0f / static_cast<float>(impl_->atlasHeight);
    g.uv = Vec4(ax * iu, ay * iv, (ax + w) * iu, (ay + h) * iv);
    g.x0 = ix0;
    // A box from iy0 = -14 to iy1 = 3 is 17 high and reaches 3 pixels below the baseline, so y0 is
    // -3.
    g.y0 = -iy1;  // stb's y grows downwards
    g.width = w;
    g.height = h;
  }
  // Map entries keep their address as the map grows, so the pointer holds until the next Reset.
  return &impl_->glyphs.emplace(key, g).first->second;
}

float FontLibrary::Kerning(const GlyphInfo& a, const GlyphInfo& b, int px) {
  // Kerning pairs exist only within one font, so a letter next to a fallback character gets none.
  if (a.font != b.font || a.font >= kFontFiles || !impl_->files[a.font].ok) return 0.0f;
  const stbtt_fontinfo& info = impl_->files[a.font].info;
  float scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(px));
  return stbtt_GetGlyphKernAdvance(&info, a.index, b.index) * scale;
}

const Texture* FontLibrary::atlas() {
  impl_->EnsureAtlas();
  return impl_->atlas.get();
}

TexturePtr FontLibrary::atlasShared() {
  impl_->EnsureAtlas();
  return impl_->atlas;
}

// Drops the references held for quads of the last frame; call it only once those have been drawn.
void FontLibrary::ReleaseRetired() { impl_->retired.clear(); }

size_t FontLibrary::glyphCount() const { return impl_->glyphs.size(); }

void FontLibrary::ResetAtlasForTest(int size, int height) {
  size = std::clamp(size, 16, kMaxAtlas);
  // The height is held to the width, as growth stops at a square: 64 with height 100 gives 64 x
  // 64, while 64 with 32 leaves room to grow once.
  impl_->Reset(size, height > 0 ? std::clamp(height, 16, size) : size);
  ++generation_;
}

uint32_t FontLibrary::IconCodepoint(std::string_view name) {
  for (const IconName& i : kIcons)
    if (name == i.name) return i.codepoint;
  return 0;
}

uint32_t NextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  // Needs i < s.size(). At least one byte is always consumed, so a loop over malformed text still
  // ends.
  uint8_t c = byte(i++);
  if (c < 0x80) return c;
  int extra = (c >= 0xf0 && c < 0xf8) ? 3 : (c >= 0xe0) ? 2 : (c >= 0xc0) ? 1 : -1;
  if (extra < 0) return 0xfffd;
  // Keeps the lead byte's payload: five bits for one extra byte, four for two, three for three. C3
  // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  uint32_t cp = c & (0x3f >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so decoding picks up again at it and a valid character
    // after a cut-off sequence is kept.
    if (i >= s.size() || (byte(i) & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (byte(i++) & 0x3f);
  }
  // Surrogate halves and values past the end of Unicode are replaced too, after their bytes have
  // been consumed.
  if (cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0xfffd;
  return cp;
}

}  // namespace engine::ui
