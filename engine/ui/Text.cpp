/*
 * Turns a string into glyph quads from the shared font atlas. Layout does the work in raster
 * pixels: it splits the string into lines, tests whether they fit, and places glyphs if given a
 * mesh builder. BuildGeometry may run it several times without a builder to search for a best-fit
 * size, then once to draw; preferredSize uses it only to measure. The scale and atlas generation
 * of the last build are kept, and WantsRebuild compares them with the present ones to tell when
 * the quads are out of date.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(Text);

namespace {

// Writes one to four bytes, six payload bits in each byte after the first. 0xE9 becomes 0xC3 0xA9.
// The code point is expected to be valid.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// A size of 48 at scale 1.5 is rasterised at 72 pixels. The limits bound the raster, so text
// beyond 512 pixels is drawn smaller than asked.
int RasterSize(float size, float scale) { return std::clamp(static_cast<int>(std::lround(size * scale)), 1, 512); }

}  // namespace

void Text::Visit(FieldVisitor& v) {
  VisitGraphic(v);
  std::string t = text_;
  v.Field("text", t);
  int f = static_cast<int>(font_);
  v.EnumField("font", f, {"Regular", "Bold", "Icons"});
  font_ = static_cast<FontFace>(std::clamp(f, 0, 2));
  v.Field("fontSize", fontSize_);
  int a = static_cast<int>(alignment_);
  v.EnumField("alignment", a,
              {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight", "LowerLeft",
               "LowerCenter", "LowerRight"});
  alignment_ = static_cast<TextAnchor>(std::clamp(a, 0, 8));
  v.Field("wrap", wrap_);
  v.Field("overflow", overflow_);
  v.Field("bestFit", bestFit_);
  v.Field("minSize", minSize_);
  v.Field("maxSize", maxSize_);
  v.Field("lineSpacing", lineSpacing_);
  // Set only after the font is known, because SetText looks the text up as an icon name when the
  // font is Icons.
  SetText(t);
  // Written as a negated comparison so that NaN is caught as well as zero and negative sizes.
  if (!(fontSize_ > 0.0f) || !std::isfinite(fontSize_)) {
    LogWarning("ui: object '", gameObject() ? gameObject()->Path() : std::string("?"), "': Text fontSize ", fontSize_,
               " is not valid; using 48");
    fontSize_ = 48.0f;
  }
}

void Text::Dump(DumpSink& sink) const {
  sink.Set("text", std::string_view(text_));
  DumpColor(sink);
}

void Text::SetText(std::string_view s) {
  if (s == text_ && !text_.empty()) return;
  text_.assign(s.data(), s.size());
  iconText_.clear();
  if (font_ == FontFace::Icons)
    if (uint32_t cp = FontLibrary::IconCodepoint(text_)) AppendUtf8(iconText_, cp);
  SetGeometryDirty();
}

// An icon name that has no codepoint is shown as the plain text it is.
const std::string& Text::shownText() const {
  if (font_ == FontFace::Icons && !iconText_.empty()) return iconText_;
  return text_;
}

void Text::SetBestFit(bool on, float minSize, float maxSize) {
  bestFit_ = on;
  minSize_ = minSize;
  maxSize_ = maxSize;
  SetGeometryDirty();
}

const Texture* Text::texture() const { return FontLibrary::Get().atlas(); }

// Meant to be asked once per frame: it stores the scale it saw, and a scale counts as settled when
// two calls in a row see the same one. During a zoom from 1.0 to 1.2 nothing is rasterised until
// 1.2 has been seen twice.
bool Text::WantsRebuild() {
  if (font_ == FontFace::Icons && iconText_.empty() && FontLibrary::IconCodepoint(text_)) {
    AppendUtf8(iconText_, FontLibrary::IconCodepoint(text_));  // the font was set after the text
    return true;
  }
  if (builtGeneration_ != FontLibrary::Get().generation()) return true;
  float scale = ScreenScale();
  bool settled = scale == lastSeenScale_;
  lastSeenScale_ = scale;
  // A new raster once the on-screen size stopped changing.
  return settled && std::fabs(scale - builtScale_) > 1e-3f * builtScale_;
}

// Returns the shift that brings the pivot to a whole pixel, such as -0.3 for x = 10.3. Layout
// places glyphs on whole pixels relative to the pivot, so this one shift aligns all of them.
// Rotated, skewed or rescaled text gets no shift.
Vec2 Text::PixelSnap(const Mat4& m) const {
  // Only for upright text drawn at the size it was rasterised for.
  if (std::fabs(m[0].y) > 1e-4f || std::fabs(m[1].x) > 1e-4f) return Vec2(0.0f);
  if (std::fabs(m[1].y - builtScale_) > 1e-3f * builtScale_) return Vec2(0.0f);
  Vec2 o(m[3]);
  return Vec2(std::round(o.x) - o.x, std::round(o.y) - o.y);
}

// Returns whether the text fits `r`, and false if a glyph is unavailable while measuring. A null
// `mb` means measure only. `extent` receives the size in local units. Each call overwrites spans_.
bool Text::Layout(MeshBuilder* mb, float size, float scale, const Rect& r, Vec2* extent) {
  FontLibrary& fonts = FontLibrary::Get();
  const std::string& s = shownText();
  int px = RasterSize(size, scale);
  // Raster pixels -> local units.
  const float k = 1.0f / scale;
  FontMetrics fm = fonts.Metrics(font_, px);
  // A whole line height keeps every baseline on a whole pixel once the first one is rounded.
  float lineH = std::round(fm.lineHeight() * std::max(lineSpacing_, 0.0f));
  float maxW = r.width * scale;

  // 1) lines
  spans_.clear();
  uint32_t lineStart = 0, lastSpaceEnd = 0;
  float width = 0.0f, widthAtSpace = 0.0f;
  bool haveSpace = false;
  // Glyphs are copied out: a later lookup may restart the atlas and free earlier records.
  GlyphInfo prevGlyph;
  const GlyphInfo* prev = nullptr;
  auto lookup = [&](uint32_t cp, GlyphInfo& out) {
    const GlyphInfo* p = fonts.Glyph(font_, cp, px);
    if (p) out = *p;
    return p != nullptr;
  };
  GlyphInfo cur, other;
  size_t i = 0;
  while (i < s.size()) {
    size_t at = i;
    uint32_t cp = NextCodepoint(s, i);
    if (cp == '\n') {
      spans_.push_back(LineSpan{lineStart, static_cast<uint32_t>(at), width});
      lineStart = static_cast<uint32_t>(i);
      width = 0.0f;
      haveSpace = false;
      prev = nullptr;
      continue;
    }
    // Carriage returns stay inside the span but take no width here and are skipped again when
    // drawing.
    if (cp == '\r') continue;
    if (!lookup(cp, cur)) return false;
    const GlyphInfo* g = &cur;
    float adv = g->advance + (prev ? fonts.Kerning(*prev, *g, px) : 0.0f);
    // A space never starts a new line; it may hang over the edge. Requiring `at` past lineStart
    // leaves at least one character on each line, so a very narrow rectangle cannot produce empty
    // lines.
    if (wrap_ && cp != ' ' && width + adv > maxW && at > lineStart) {
      if (haveSpace) {  // break after the last space; the word moves down
        // The space is one byte, so ending one byte early drops it. Take "aa bb" with every
        // advance 10, no kerning and a width of 40: the second b would reach 50, so the first line
        // is bytes 0..2 with width 20, and the next starts at byte 3.
        spans_.push_back(LineSpan{lineStart, lastSpaceEnd - 1, widthAtSpace});
        lineStart = lastSpaceEnd;
        // Re-measure the moved part of the word.
        width = 0.0f;
        prev = nullptr;
        for (size_t j = lineStart; j < at;) {
          if (!lookup(NextCodepoint(s, j), other)) return false;
          width += other.advance + (prev ? fonts.Kerning(*prev, other, px) : 0.0f);
          prevGlyph = other;
          prev = &prevGlyph;
        }
        adv = g->advance + (prev ? fonts.Kerning(*prev, *g, px) : 0.0f);
      } else {  // one word longer than the line: break inside it
        spans_.push_back(LineSpan{lineStart, static_cast<uint32_t>(at), width});
        lineStart = static_cast<uint32_t>(at);
        width = 0.0f;
        adv = g->advance;
      }
      haveSpace = false;
    }
    width += adv;
    if (cp == ' ') {
      haveSpace = true;
      lastSpaceEnd = static_cast<uint32_t>(i);
      widthAtSpace = width - adv;
    }
    prevGlyph = cur;
    prev = &prevGlyph;
  }
  // Runs for empty text too, so there is at least one line and an empty text measures one line
  // high.
  spans_.push_back(LineSpan{lineStart, static_cast<uint32_t>(s.size()), width});

  // 2) fit
  int n = static_cast<int>(spans_.size());
  float blockH = (n - 1) * lineH + fm.ascent + fm.descent;
  float maxLineW = 0.0f;
  for (const LineSpan& l : spans_) maxLineW = std::max(maxLineW, l.width);
  if (extent) *extent = Vec2(maxLineW, blockH) * k;
  // Half a pixel of slack absorbs rounding. With wrapping on, only the height decides.
  bool fits = blockH <= r.height * scale + 0.5f && (wrap_ || maxLineW <= maxW + 0.5f);
  if (!mb) return fits;

  int shown = n;
  if (!overflow_) {  // drop the lines that do not fit
    while (shown > 0 && (shown - 1) * lineH + fm.ascent + fm.descent > r.height * scale + 0.5f) --shown;
    // Recomputed so that middle and lower alignment place the lines that remain, not the ones
    // dropped.
    blockH = shown > 0 ? (shown - 1) * lineH + fm.ascent + fm.descent : 0.0f;
  }
  lines_ = shown;

  // 3) glyphs, placed on whole raster pixels relative to the pivot
  int col = static_cast<int>(alignment_) % 3, row = static_cast<int>(alignment_) / 3;
  float top = (r.y + r.height) * scale;
  // With y upward, a box from 0 to 100 and a block 60 high, the block starts at 100, 80 or 60 for
  // upper, middle and lower.
  float blockTop = row == 0 ? top : row == 1 ? top - (r.height * scale - blockH) * 0.5f : r.y * scale + blockH;
  float baseline = std::round(blockTop - fm.ascent);
  const Color white(1.0f);
  for (int li = 0; li < shown; ++li, baseline -= lineH) {
    const LineSpan& l = spans_[li];
    float x = r.x * scale + (col == 0 ? 0.0f : col == 1 ? (maxW - l.width) * 0.5f : maxW - l.width);
    float pen = std::round(x);
    prev = nullptr;
    for (size_t j = l.begin; j < l.end;) {
      uint32_t cp = NextCodepoint(s, j);
      if (cp == '\r') continue;
      if (!lookup(cp, cur)) return fits;
      const GlyphInfo* g = &cur;
      if (prev) pen += fonts.Kerning(*prev, *g, px);
      if (g->width > 0) {
        // Only the drawn position is rounded; the pen keeps its fraction, so rounding errors do
        // not add up along the line. Glyphs without width, such as spaces, just advance the pen.
        float gx = std::round(pen) + g->x0, gy = baseline + g->y0;
        mb->Quad(Vec2(gx, gy) * k, Vec2(gx + g->width, gy + g->height) * k, g->uv, white);
      }
      pen += g->advance;
      prevGlyph = cur;
      prev = &prevGlyph;
    }
  }
  return fits;
}

void Text::BuildGeometry(MeshBuilder& mb) {
  Rect r = rectTransform()->cachedRect();
  float scale = ScreenScale();
  lastSeenScale_ = scale;
  FontLibrary& fonts = FontLibrary::Get();
  uint32_t generation = fonts.generation();
  float size = fontSize_;
  if (bestFit_) {  // the largest whole size that fits
    // The lower bound is used untested when no larger size fits, so text can still exceed the
    // rectangle at the minimum size.
    int lo = std::max(1, static_cast<int>(std::floor(std::min(minSize_, maxSize_))));
    int hi = std::max(lo, static_cast<int>(std::floor(maxSize_)));
    while (lo < hi) {
      // Rounding up is needed for the search to end: with 20 and 21 left, rounding down would test
      // 20 again and again while it fits.
      int mid = (lo + hi + 1) / 2;
      if (Layout(nullptr, static_cast<float>(mid), scale, r, nullptr))
        lo = mid;
      else
        hi = mid - 1;
    }
    size = static_cast<float>(lo);
  }
  usedSize_ = size;
  Layout(&mb, size, scale, r, nullptr);
  builtScale_ = scale;
  // When the atlas restarted while glyphs were placed, the earlier ones point at old
  // places: keeping the old generation makes the next frame build again.
  builtGeneration_ = generation;
}

// Natural size without wrapping, in local units; explicit line breaks still count. With best fit
// on, it uses the size chosen by the last build, not a new search.
Vec2 Text::preferredSize() {
  RectTransform* rt = rectTransform();
  if (!rt) return Vec2(0.0f);
  Rect huge{0, 0, 1e6f, 1e6f};
  Vec2 e(0.0f);
  bool w = wrap_;
  // Layout reads the member, so wrapping is switched off for this one call and then restored.
  wrap_ = false;
  Layout(nullptr, bestFit_ ? usedSize_ : fontSize_, ScreenScale(), huge, &e);
  wrap_ = w;
  return e;
}

}  // namespace engine::ui
