// Text: a label laid out in its rectangle from the glyph atlas (engine/ui/Font.h).
//
// Scene fields: text, font ("Regular", "Bold", "Icons"), fontSize (reference pixels),
// color, alignment (UpperLeft ... LowerRight), wrap (break lines at the rectangle's
// width; otherwise lines only break at "\n"), overflow (draw lines beyond the
// rectangle's height; otherwise lines that do not fit are dropped), bestFit with
// minSize / maxSize (the largest size from minSize to maxSize that fits), lineSpacing,
// raycastTarget (false by default: labels do not take taps).
// With the Icons font, a text that names an icon ("settings") shows that icon; any text
// may also hold the icon's code point directly.
// Glyphs are rasterised at their on-screen pixel size and placed on whole pixels, so
// text stays crisp at every canvas scale; while the size on screen changes (a scale
// tween) the last raster is scaled, and a new one is made once the size settles.
// Dump: "text" and "color".
#pragma once
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text final : public Graphic {
  ENGINE_COMPONENT(Text)

 public:
  Text() { raycastTarget = false; }
  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;

  const std::string& text() const { return text_; }
  void SetText(std::string_view s);
  FontFace font() const { return font_; }
  void SetFont(FontFace f) {
    font_ = f;
    SetGeometryDirty();
  }
  float fontSize() const { return fontSize_; }
  void SetFontSize(float s) {
    fontSize_ = s;
    SetGeometryDirty();
  }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) {
    alignment_ = a;
    SetGeometryDirty();
  }
  bool wrap() const { return wrap_; }
  void SetWrap(bool w) {
    wrap_ = w;
    SetGeometryDirty();
  }
  bool overflow() const { return overflow_; }
  void SetOverflow(bool o) {
    overflow_ = o;
    SetGeometryDirty();
  }
  void SetBestFit(bool on, float minSize, float maxSize);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s) {
    lineSpacing_ = s;
    SetGeometryDirty();
  }

  // Results of the last layout (local units).
  float usedFontSize() const { return usedSize_; }
  int lineCount() const { return lines_; }
  Vec2 preferredSize();  // the size of the text laid out on one line per "\n"

  const Texture* texture() const override;

 protected:
  void BuildGeometry(MeshBuilder& mb) override;
  size_t VertexRoom() const override { return 32; }  // eight glyphs
  bool WantsRebuild() override;
  Vec2 PixelSnap(const Mat4& m) const override;

 private:
  struct LineSpan {
    uint32_t begin, end;  // byte range of the shown text
    float width;          // raster pixels
  };
  // Lays the text out at `size`; returns false when it does not fit (bestFit probing).
  bool Layout(MeshBuilder* mb, float size, float scale, const Rect& r, Vec2* extent);
  const std::string& shownText() const;

  std::string text_;
  std::string iconText_;  // the icon's code point when text_ names an icon
  std::vector<LineSpan> spans_;
  FontFace font_ = FontFace::Regular;
  float fontSize_ = 48.0f;
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool wrap_ = true;
  bool overflow_ = false;
  bool bestFit_ = false;
  float minSize_ = 10.0f;
  float maxSize_ = 120.0f;
  float lineSpacing_ = 1.0f;

  float usedSize_ = 0.0f;
  int lines_ = 0;
  float builtScale_ = 0.0f;     // screen pixels per unit the raster was made for
  float lastSeenScale_ = 0.0f;  // last frame's scale (to see when it settles)
  uint32_t builtGeneration_ = 0;
};

}  // namespace engine::ui
