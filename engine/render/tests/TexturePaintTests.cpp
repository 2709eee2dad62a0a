// TexturePaint: where a stamp lands, how it blends, what it marks dirty, and the
// stamps that must paint nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/TexturePaint.h"

namespace engine {

namespace {

// The channels are held as ints, so the subtractions in Near can go below zero instead of wrapping
// around.
struct Rgba8 {
  int r, g, b, a;
};

// Red sits in the lowest byte and alpha in the highest: 0x80ff0000 unpacks to r 0, g 0, b 255, a
// 128.
Rgba8 At(const Texture& t, int x, int y) {
  const uint32_t v = t.GetPixel32(x, y);
  return {int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), int(v >> 24)};
}

::testing::AssertionResult Near(Rgba8 got, Rgba8 want, int tolerance = 2) {
  // Half of 255 is 127.5, which may round either way, so each channel may be a couple of levels
  // off.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << "," << got.g << "," << got.b << "," << got.a << ") want ("
                                       << want.r << "," << want.g << "," << want.b << "," << want.a << ")";
}

}  // namespace

TEST(TexturePaint, BlendsTintedSourceOverTheTarget) {
  struct Case {
    const char* what;
    Color target, source, tint;
    Rgba8 want;
  };
  // Worked by hand: half-transparent blue over opaque red leaves 255 * 0.5, about 127, of red and
  // an alpha of 0.5 + 1 * 0.5 = 1. Black at a tint alpha of 0.25 over white leaves 255 * 0.75,
  // about 191. On a clear layer the blue stays at 255 and only the alpha halves, so colour is not
  // stored multiplied by alpha.
  const Case cases[] = {
      {"opaque over transparent", Color(0, 0, 0, 0), Color(1, 0, 0, 1), Color(1), {255, 0, 0, 255}},
      {"tint multiplies", Color(0, 0, 0, 0), Color(1, 1, 1, 1), Color(0.5f, 1, 0, 1), {128, 255, 0, 255}},
      {"half alpha keeps its colour on a clear layer",
       Color(0, 0, 0, 0),
       Color(0, 0, 1, 0.5f),
       Color(1),
       {0, 0, 255, 128}},
      {"half alpha mixes over paint", Color(1, 0, 0, 1), Color(0, 0, 1, 0.5f), Color(1), {127, 0, 128, 255}},
      {"tint alpha fades the stamp", Color(1, 1, 1, 1), Color(0, 0, 0, 1), Color(1, 1, 1, 0.25f), {191, 191, 191, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TexturePtr target = Texture::Create(16, 16, c.target);
    // Centred on (8, 8), six pixels reach from 5 to 11, so (8, 8) is well inside the stamp and (1,
    // 1) well outside.
    TexturePtr source = Texture::Create(6, 6, c.source);
    StampDef def;
    def.center = Vec2(8, 8);
    def.tint = c.tint;
    StampTexture(*target, *source, Vec4(0), Vec2(0.5f), def);
    EXPECT_TRUE(Near(At(*target, 8, 8), c.want));
    EXPECT_TRUE(Near(At(*target, 1, 1),
                     Rgba8{int(c.target.r * 255), int(c.target.g * 255), int(c.target.b * 255), int(c.target.a * 255)}))
        << "outside the stamp the target is unchanged";
  }
}

TEST(TexturePaint, PlacesRotatesAndScalesAroundThePivot) {
  // A bar 8 wide and 2 tall; which target pixels it covers after each transform.
  TexturePtr bar = Texture::Create(8, 2, Color(1, 1, 1, 1));
  // Both covered and clear are pixel positions; they are cast to int before the lookup.
  struct Case {
    const char* what;
    float rotation;
    Vec2 scale, pivot;
    Vec2 covered, clear;
  };
  // Around (16, 16) the level bar spans x 12 to 20 and y 15 to 17, so (19, 16) is painted and (16,
  // 19) is not; the quarter turn swaps the two. At twice the scale it spans x 8 to 24 and y 14 to
  // 18. With the pivot at its left end it spans x 16 to 24, which leaves x 12 clear.
  const Case cases[] = {
      {"level bar reaches sideways", 0, Vec2(1), Vec2(0.5f), Vec2(19, 16), Vec2(16, 19)},
      {"a quarter turn stands it up", 90, Vec2(1), Vec2(0.5f), Vec2(16, 19), Vec2(19, 16)},
      {"twice the scale reaches twice as far", 0, Vec2(2), Vec2(0.5f), Vec2(22, 16), Vec2(16, 19)},
      {"pivot at the left end grows to the right", 0, Vec2(1), Vec2(0, 0.5f), Vec2(22, 16), Vec2(12, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TexturePtr target = Texture::Create(32, 32);
    StampDef def;
    def.center = Vec2(16, 16);
    def.rotation = c.rotation;
    def.scale = c.scale;
    StampTexture(*target, *bar, Vec4(0), c.pivot, def);
    // A covered pixel may be slightly soft, so 200 is enough, but a clear one must have no alpha
    // at all.
    EXPECT_GT(At(*target, int(c.covered.x), int(c.covered.y)).a, 200);
    EXPECT_EQ(At(*target, int(c.clear.x), int(c.clear.y)).a, 0);
  }
}

TEST(TexturePaint, MarksOnlyTheStampedRectangleDirty) {
  TexturePtr target = Texture::Create(64, 64);
  // Start from a clean state, so the bounds read below come from the stamp alone.
  target->ClearDirty();
  TexturePtr dot = Texture::Create(4, 4, Color(0, 1, 0, 1));
  StampDef def;
  def.center = Vec2(40, 10);
  const PixelRect r = StampTexture(*target, *dot, Vec4(0), Vec2(0.5f), def);
  ASSERT_FALSE(r.empty());
  // The dot is 4 pixels wide; 6 leaves room for one edge pixel on each side.
  EXPECT_LE(r.w, 6);
  EXPECT_LE(r.h, 6);
  // The dirty bounds are inclusive while the rectangle has a size, hence the - 1: x 38 with a
  // width of 4 ends at 41.
  EXPECT_EQ(target->dirtyMin(), r.y);
  EXPECT_EQ(target->dirtyMax(), r.y + r.h - 1);
  EXPECT_EQ(target->dirtyXMin(), r.x);
  EXPECT_EQ(target->dirtyXMax(), r.x + r.w - 1);
}

TEST(TexturePaint, SamplesOnlyTheSpriteRegion) {
  // A sheet: left half red, right half blue; the sprite is the right half.
  TexturePtr sheet = Texture::Create(8, 4, Color(1, 0, 0, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x) sheet->SetPixel(x, y, Color(0, 0, 1, 1));
  SpritePtr blue = CreateSprite(sheet, Vec4(4, 0, 4, 4));
  TexturePtr target = Texture::Create(16, 16);
  StampDef def;
  def.center = Vec2(8, 8);
  // At twice the size the 4-pixel sprite covers x 4 to 11. The loop checks 5 to 10 and leaves out
  // the outermost columns, where an edge may be soft; red in any checked pixel would mean sampling
  // had strayed into the left half.
  def.scale = Vec2(2);
  StampSprite(*target, *blue, def);
  for (int x = 5; x <= 10; ++x) EXPECT_TRUE(Near(At(*target, x, 8), {0, 0, 255, 255})) << "x " << x;
}

TEST(TexturePaint, DegenerateStampsPaintNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    Vec2 center, scale;
    float rotation;
  };
  // Comparisons with not-a-number are false, so such a value can slip through a plain range check;
  // that is why it gets its own cases for the centre and the rotation.
  const Case cases[] = {
      {"zero scale", Vec2(8), Vec2(0, 1), 0},
      {"not-a-number centre", Vec2(nan, 8), Vec2(1), 0},
      {"not-a-number rotation", Vec2(8), Vec2(1), nan},
      {"infinite scale", Vec2(8), Vec2(std::numeric_limits<float>::infinity()), 0},
      {"wholly off the picture", Vec2(-100, 500), Vec2(1), 0},
  };
  TexturePtr dot = Texture::Create(4, 4, Color(1, 1, 1, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TexturePtr target = Texture::Create(16, 16);
    target->ClearDirty();
    StampDef def;
    def.center = c.center;
    def.scale = c.scale;
    def.rotation = c.rotation;
    // The returned rectangle and the dirty state are checked separately, since a stamp could
    // report nothing and still mark rows for upload.
    EXPECT_TRUE(StampTexture(*target, *dot, Vec4(0), Vec2(0.5f), def).empty());
    EXPECT_FALSE(target->hasDirtyRows());
  }
  // A texture stamped onto itself would read what it writes.
  TexturePtr self = Texture::Create(8, 8, Color(1, 1, 1, 1));
  StampDef def;
  def.center = Vec2(4);
  EXPECT_TRUE(StampTexture(*self, *self, Vec4(0), Vec2(0.5f), def).empty());
  // Partly off the picture: clipped, no write outside.
  TexturePtr target = Texture::Create(16, 16);
  // Centred here, the dot spans x -2 to 2 and y 13 to 17, so it crosses the left and top edges at
  // once.
  def.center = Vec2(0, 15);
  const PixelRect r = StampTexture(*target, *dot, Vec4(0), Vec2(0.5f), def);
  EXPECT_EQ(r.x, 0);
  // The end of the rectangle is exclusive, so 16 means that row 15 is the last one touched.
  EXPECT_EQ(r.y + r.h, 16);
  EXPECT_GT(At(*target, 0, 15).a, 200);
}

}  // namespace engine
