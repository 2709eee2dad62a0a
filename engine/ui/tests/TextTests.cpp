// [Text] [FontLibrary] layout, wrapping, best fit, alignment, icons, UTF-8, atlas.
#include "engine/ui/tests/UiFixture.h"

namespace engine::ui::test {

class TextTest : public UiFixture {
 protected:
  // The canvas is made on the first call and shared by later ones. Anchors and pivot are all at
  // the centre, so local coordinates run from -size/2 to size/2: a width of 400 spans -200..200.
  Text* MakeText(const char* s, Vec2 size, float fontSize = 48) {
    if (!canvas) canvas = MakeCanvas();
    RectTransform* r = MakeRect("Label", canvas->gameObject(), Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0), size);
    Text* t = r->gameObject()->AddComponent<Text>();
    t->SetFontSize(fontSize);
    t->SetText(s);
    return t;
  }
  // Bounds of the glyph quads in local units.
  static Rect Bounds(Text* t) {
    t->UpdateGeometry();
    // The corners start inverted so that the first vertex replaces both. Without vertices they
    // stay so, and the width comes out near -2e9, which passes any upper limit; check for glyphs
    // or lines separately.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const UiVertex& v : t->vertices()) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
  Canvas* canvas = nullptr;
};

TEST_F(TextTest, FontsAreInstalled) {
  FontLibrary& f = FontLibrary::Get();
  EXPECT_TRUE(f.HasFace(FontFace::Regular));
  EXPECT_TRUE(f.HasFace(FontFace::Bold));
  EXPECT_TRUE(f.HasFace(FontFace::Icons));
  const GlyphInfo* g = f.Glyph(FontFace::Icons, FontLibrary::IconCodepoint("settings"), 64);
  ASSERT_NE(g, nullptr);
  EXPECT_GT(g->width, 30) << "the settings icon has a picture";
}

TEST_F(TextTest, WrapsAtTheWidthAndBreaksOnlyAtNewlinesOtherwise) {
  Text* t = MakeText("Pop the bubbles one by one and relax", Vec2(400, 600));
  Frame();
  Rect b = Bounds(t);
  EXPECT_GT(t->lineCount(), 2);
  // One unit of slack covers rounding at the edge of the quads.
  EXPECT_LE(b.width, 400.0f + 1.0f);
  // Overflow goes on together with wrapping off, so the single line may run past 400 units and
  // still be laid out in full.
  t->SetWrap(false);
  t->SetOverflow(true);
  Frame();
  t->UpdateGeometry();
  EXPECT_EQ(t->lineCount(), 1);
  EXPECT_GT(Bounds(t).width, 400.0f);
  t->SetText("one\ntwo\nthree");
  Frame();
  t->UpdateGeometry();
  EXPECT_EQ(t->lineCount(), 3);
}

TEST_F(TextTest, LinesThatDoNotFitAreDroppedUnlessOverflowing) {
  // A height of 130 holds two lines of size 48 but not a third: three need 144 even before any
  // extra spacing.
  Text* t = MakeText("a\nb\nc\nd\ne\nf", Vec2(300, 130), 48);
  Frame();
  t->UpdateGeometry();
  EXPECT_EQ(t->lineCount(), 2);
  t->SetOverflow(true);
  Frame();
  t->UpdateGeometry();
  EXPECT_EQ(t->lineCount(), 6);
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = MakeText("Choose the cube's color!", Vec2(500, 80));
  t->SetWrap(false);
  // With wrapping off the width of 500 limits the size. The result must also stay clear of the
  // lower bound of 10, which would only show that the search gave up.
  t->SetBestFit(true, 10, 200);
  Frame();
  t->UpdateGeometry();
  float used = t->usedFontSize();
  EXPECT_GT(used, 10.0f);
  EXPECT_LT(used, 80.0f);
  Rect b = Bounds(t);
  EXPECT_LE(b.width, 500.0f + 1.0f);
  // One size larger would not fit.
  t->SetBestFit(false, 10, 200);
  t->SetFontSize(used + 1);
  // Overflow keeps the line that is now too large from being dropped, so it can be measured.
  t->SetOverflow(true);
  Frame();
  // Quads cover the ink, which can be narrower than the width that layout measures, so a fifth of
  // the font size is allowed. At size 45 the slack is 9, and the quads must be wider than 490.5.
  EXPECT_GT(Bounds(t).width + 0.5f, 500.0f - (used + 1) * 0.2f);
}

TEST_F(TextTest, AlignmentPlacesTheBlock) {
  struct Case {
    TextAnchor a;
    // Columns count from the left and rows from the top, while local y points up: row 0 is
    // therefore checked against +200 and row 2 against -200.
    int col, row;
  };
  const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},
                        {TextAnchor::MiddleCenter, 1, 1},
                        {TextAnchor::LowerRight, 2, 2},
                        {TextAnchor::UpperRight, 2, 0},
                        {TextAnchor::LowerLeft, 0, 2}};
  Text* t = MakeText("Hello", Vec2(800, 400), 60);
  for (const Case& c : cases) {
    t->SetAlignment(c.a);
    Frame();
    Rect b = Bounds(t);
    SCOPED_TRACE(int(c.a));
    // Relative to the rectangle (-400..400, -200..200).
    if (c.col == 0) { EXPECT_NEAR(b.x, -400, 8); }
    if (c.col == 1) { EXPECT_NEAR(b.center().x, 0, 8); }
    if (c.col == 2) { EXPECT_NEAR(b.x + b.width, 400, 8); }
    // The vertical tolerance is wider than the horizontal one because a line has room above and
    // below its letters that the quads do not fill.
    if (c.row == 0) { EXPECT_NEAR(b.y + b.height, 200, 20); }
    if (c.row == 1) { EXPECT_NEAR(b.center().y, 0, 20); }
    if (c.row == 2) { EXPECT_NEAR(b.y, -200, 20); }
  }
}

TEST_F(TextTest, GlyphsAreRasterisedAtTheirScreenSize) {
  // On a 720-wide screen 48 units are 32 pixels: a capital is then about 23 px tall.
  Stop();
  // Stop() has to come first: Start() replaces the world, and the old UI system would still be
  // registered with it. The label is made afterwards because Stop() does not reset the canvas
  // pointer.
  Start(720, 1280);
  Text* t = MakeText("H", Vec2(400, 200), 48);
  Frame();
  const GlyphInfo* g = FontLibrary::Get().Glyph(FontFace::Regular, 'H', 32);
  ASSERT_NE(g, nullptr);
  Rect b = Bounds(t);
  // Multiplying by 720/1080 turns canvas units into screen pixels. The quad must then match the
  // glyph's bitmap size, so one atlas texel covers one pixel and the text stays sharp.
  EXPECT_NEAR(b.height * (720.0f / 1080.0f), float(g->height), 0.01f);
  EXPECT_NEAR(b.width * (720.0f / 1080.0f), float(g->width), 0.01f);
}

TEST_F(TextTest, IconNamesShowTheirGlyph) {
  Text* t = MakeText("settings", Vec2(200, 200), 96);
  t->SetFont(FontFace::Icons);
  Frame();
  t->UpdateGeometry();
  // Each glyph is a quad of four vertices, so four in total means the whole string was looked up
  // as one icon name.
  EXPECT_EQ(t->vertices().size(), 4u) << "one glyph, not eight letters";
  EXPECT_EQ(FontLibrary::IconCodepoint("volume_off"), 0xe04fu);
  EXPECT_EQ(FontLibrary::IconCodepoint("no_such_icon"), 0u);
}

TEST_F(TextTest, MalformedUtf8DecodesToReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> cps;
  };
  // The valid cases cover two, three and four byte sequences. A cut-off lead byte gives one
  // replacement, a stray continuation byte consumes only itself so the x survives, and an encoded
  // surrogate (U+D800) gives one replacement for its three bytes.
  const Case cases[] = {{"A\xc3\xa9", {'A', 0xe9}}, {"\xe2\x82\xac", {0x20ac}}, {"\xf0\x9f\x98\x80", {0x1f600}},
                        {"\xc3", {0xfffd}},         {"\x80x", {0xfffd, 'x'}},   {"\xed\xa0\x80", {0xfffd}}};
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    // The loop has no step of its own: NextCodepoint advances i, and must consume at least one
    // byte even on bad input or this never ends.
    for (size_t i = 0; i < c.bytes.size();) got.push_back(NextCodepoint(c.bytes, i));
    EXPECT_EQ(got, c.cps);
  }
  Text* t = MakeText("bad \xff\xfe bytes", Vec2(600, 200));
  Frame();
  t->UpdateGeometry();
  EXPECT_FALSE(t->vertices().empty());
}

TEST_F(TextTest, TextsLayOutAgainWhenTheAtlasRestarts) {
  Text* t = MakeText("Restart", Vec2(600, 200));
  // The first layout fills the vertices with uvs of the atlas in use before the restart, which
  // must not survive it.
  Frame();
  t->UpdateGeometry();
  FontLibrary::Get().ResetAtlasForTest(64);  // tiny: it fills and restarts at once
  for (int i = 0; i < 3; ++i) Frame();
  t->UpdateGeometry();
  EXPECT_EQ(t->vertices().size(), 7u * 4u);
  // Every glyph's uvs lie inside the current atlas.
  for (const UiVertex& v : t->vertices()) {
    EXPECT_GE(v.uv.x, 0.0f);
    EXPECT_LE(v.uv.x, 1.0f);
  }
  // The font library is shared by the tests of this process, so a roomy atlas is put back for
  // those that follow.
  FontLibrary::Get().ResetAtlasForTest(1024);
}

// The coverage under a uv rectangle of the atlas, row by row.
static std::vector<uint8_t> Coverage(const Texture& atlas, Vec4 uv) {
  std::vector<uint8_t> out;
  // The uv holds left, top, right and bottom as fractions of the atlas. Rounding recovers whole
  // texels where truncation could turn 2.9999 into 2; the right and bottom edges are exclusive.
  const int x0 = int(std::lround(uv.x * float(atlas.width()))), x1 = int(std::lround(uv.z * float(atlas.width())));
  const int y0 = int(std::lround(uv.y * float(atlas.height()))), y1 = int(std::lround(uv.w * float(atlas.height())));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) out.push_back(uint8_t(atlas.GetPixel32(x, y) >> 24));
  return out;
}

TEST_F(TextTest, TheAtlasGrowsKeepingItsGlyphsAndTextsFollow) {
  FontLibrary& f = FontLibrary::Get();
  f.ResetAtlasForTest(256, 64);
  EXPECT_EQ(f.atlas()->format(), TextureFormat::Alpha8);
  // Copied by value, so the numbers from before the growth are still there to compare with.
  const GlyphInfo first = *f.Glyph(FontFace::Regular, 'A', 40);
  const std::vector<uint8_t> ink = Coverage(*f.atlas(), first.uv);
  ASSERT_FALSE(ink.empty());
  const uint32_t generation = f.generation();
  // Stops at the first change of generation, so the atlas has grown a single time, from 64 to 128
  // rows.
  for (uint32_t cp = 'B'; cp <= 'Z' && f.generation() == generation; ++cp) f.Glyph(FontFace::Regular, cp, 40);
  EXPECT_GT(f.generation(), generation);
  EXPECT_EQ(f.atlas()->height(), 128);
  EXPECT_EQ(f.atlas()->width(), 256);
  const GlyphInfo after = *f.Glyph(FontFace::Regular, 'A', 40);
  // Only the height doubles, so u stays and v halves: texel row 16 goes from 16/64 = 0.25 to
  // 16/128 = 0.125.
  EXPECT_EQ(after.uv.x, first.uv.x);
  EXPECT_FLOAT_EQ(after.uv.y, first.uv.y / 2.0f);
  EXPECT_EQ(Coverage(*f.atlas(), after.uv), ink) << "the glyph keeps its pixels";

  // A text whose glyphs make the atlas grow points at its glyphs in the grown atlas.
  f.ResetAtlasForTest(256, 64);
  Text* t = MakeText("QUIET WAVES", Vec2(900, 200), 48);
  // No frame runs in between, so quads placed before the growth must already be correct when this
  // one call returns.
  t->UpdateGeometry();
  EXPECT_GT(f.atlas()->height(), 64);
  // The space makes no quad: eleven characters give ten glyphs.
  ASSERT_EQ(t->vertices().size(), 10u * 4u);
  const float aw = float(f.atlas()->width()), ah = float(f.atlas()->height());
  for (size_t q = 0; q < t->vertices().size(); q += 4) {
    Vec2 lo(1.0f), hi(0.0f), plo(1e9f), phi(-1e9f);
    for (size_t k = q; k < q + 4; ++k) {
      lo = glm::min(lo, t->vertices()[k].uv);
      hi = glm::max(hi, t->vertices()[k].uv);
      plo = glm::min(plo, t->vertices()[k].position);
      phi = glm::max(phi, t->vertices()[k].position);
    }
    // The quad's atlas rectangle has the quad's own shape and holds ink.
    const float quadAspect = (phi.y - plo.y) / (phi.x - plo.x);
    // Scaling by the atlas size gives the shape in texels. A uv left over from the 64-row atlas
    // would come out twice as tall after growing to 128, far outside the 2% allowed.
    const float atlasAspect = ((hi.y - lo.y) * ah) / ((hi.x - lo.x) * aw);
    EXPECT_NEAR(atlasAspect, quadAspect, 0.02f * quadAspect) << "quad " << q / 4;
    const std::vector<uint8_t> c = Coverage(*f.atlas(), Vec4(lo, hi));
    EXPECT_GT(std::count_if(c.begin(), c.end(), [](uint8_t a) { return a > 128; }), 8) << "quad " << q / 4;
  }
  f.ResetAtlasForTest(1024, 512);
}

}  // namespace engine::ui::test
