// The overlay batch's ordering and its atlas: the sealed draw list paints every pixel with
// the same submissions in the same order as drawing them one by one, in fewer calls, and
// pictures drawn from the atlas page read as they do on their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/render/UiAtlas.h"
#include "engine/render/tests/RenderFixture.h"

namespace engine::test {
namespace {

// Stand-ins for textures in batches without an atlas: only their addresses matter.
const Texture* FakeTexture(int i) { return reinterpret_cast<const Texture*>(uintptr_t(0x1000 + 0x100 * i)); }

struct Submission {
  int texture;  // -1 = plain colour
  Vec2 min, max;
  Vec4 clip;  // w < 0 = none
};

// Paints each pixel centre of a w x h grid with the list of quads that cover it, in the
// order they are drawn. `quadOf` maps a vertex index to the quad it belongs to.
using Stacks = std::vector<std::vector<int>>;

bool Inside(Vec2 p, Vec2 mn, Vec2 mx) { return p.x >= mn.x && p.x < mx.x && p.y >= mn.y && p.y < mx.y; }

bool InScissor(Vec2 p, const Vec4& clip) {
  if (clip.z < 0.0f) return true;
  const float x0 = std::floor(clip.x), y0 = std::floor(clip.y);
  return Inside(p, {x0, y0}, {x0 + std::ceil(clip.z), y0 + std::ceil(clip.w)});
}

Stacks PaintInOrder(const std::vector<Submission>& subs, int w, int h) {
  Stacks s(size_t(w * h));
  for (size_t q = 0; q < subs.size(); ++q)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
        if (Inside(p, subs[q].min, subs[q].max) && InScissor(p, subs[q].clip)) s[size_t(y * w + x)].push_back(int(q));
      }
  return s;
}

// The sealed batch painted the way the backend draws it: command by command, each quad
// (four vertices, two triangles) once, under the command's scissor.
Stacks PaintSealed(const OverlayBatch& b, const std::vector<int>& quadOfVertex, int w, int h) {
  Stacks s(size_t(w * h));
  for (const OverlayBatch::Command& c : b.commands())
    for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; i += 6) {
      const uint32_t v0 = b.indices()[i];
      const Vec2 mn = b.vertices()[v0].position, mx = b.vertices()[v0 + 2].position;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          Vec2 p(float(x) + 0.5f, float(y) + 0.5f);
          if (Inside(p, mn, mx) && InScissor(p, c.clip)) s[size_t(y * w + x)].push_back(quadOfVertex[v0]);
        }
    }
  return s;
}

// Submits `subs` and returns, for each vertex, the submission it came from.
std::vector<int> Submit(OverlayBatch& b, const std::vector<Submission>& subs) {
  std::vector<int> quadOf;
  for (size_t q = 0; q < subs.size(); ++q) {
    const Submission& s = subs[q];
    if (s.clip.z >= 0.0f) b.PushClip(s.clip);
    const size_t before = b.vertices().size();
    b.AddQuad(s.texture < 0 ? nullptr : FakeTexture(s.texture), s.min, s.max, Vec4(0, 0, 1, 1), Color(1.0f));
    quadOf.resize(b.vertices().size(), int(q));
    EXPECT_TRUE(b.vertices().size() == before || b.vertices().size() == before + 4);
    if (s.clip.z >= 0.0f) b.PopClip();
  }
  b.Seal();
  return quadOf;
}

}  // namespace

// Random piles of quads of four textures, some clipped, some off the screen: after sealing,
// every pixel sees the same quads in the same order, and each call holds only quads of
// its own texture and clip.
TEST(OverlayBatchOrder, SealedDrawsPaintEveryPixelAsSubmissionOrderDoes) {
  constexpr int W = 48, H = 40;
  std::mt19937 rng(20261224);
  std::uniform_real_distribution<float> pos(-8.0f, 52.0f), size(1.0f, 18.0f);
  std::uniform_int_distribution<int> tex(-1, 3), clipPick(0, 5);
  const Vec4 clips[2] = {Vec4(4.5f, 3.25f, 30.0f, 22.5f), Vec4(20, 10, 40, 40)};
  size_t callsBefore = 0, callsAfter = 0;
  for (int round = 0; round < 150; ++round) {
    std::vector<Submission> subs;
    const int n = 4 + round % 40;
    for (int i = 0; i < n; ++i) {
      Vec2 mn(pos(rng), pos(rng));
      int c = clipPick(rng);
      subs.push_back({tex(rng), mn, mn + Vec2(size(rng), size(rng)), c < 2 ? clips[c] : Vec4(0, 0, -1, -1)});
    }
    OverlayBatch b;
    b.Clear(W, H);
    const std::vector<int> quadOf = Submit(b, subs);
    ASSERT_EQ(PaintSealed(b, quadOf, W, H), PaintInOrder(subs, W, H)) << "round " << round;
    for (const OverlayBatch::Command& c : b.commands())
      for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; ++i) {
        const Submission& s = subs[size_t(quadOf[b.indices()[i]])];
        ASSERT_EQ(c.texture, s.texture < 0 ? nullptr : FakeTexture(s.texture));
        ASSERT_EQ(c.clip, s.clip.z >= 0.0f ? s.clip : Vec4(0, 0, -1, -1));
      }
    // What a batch that only merged neighbours would have needed.
    size_t runs = 0;
    for (size_t i = 0; i < subs.size(); ++i)
      runs += i == 0 || subs[i].texture != subs[i - 1].texture || subs[i].clip != subs[i - 1].clip;
    callsBefore += runs;
    callsAfter += b.commands().size();
  }
  EXPECT_LT(callsAfter * 3, callsBefore * 2) << "the reordering saves at least a third of the calls";
}

TEST(OverlayBatchOrder, CallsForTypicalPanels) {
  const Vec4 none(0, 0, -1, -1), list(0, 100, 400, 200);
  struct Case {
    const char* what;
    std::vector<Submission> subs;
    size_t calls;
  };
  std::vector<Case> cases;
  {
    // A panel, then six rows of an icon and a label side by side.
    std::vector<Submission> s{{0, {0, 0}, {400, 600}, none}};
    for (int r = 0; r < 6; ++r) {
      float y = 20.0f + 90.0f * float(r);
      s.push_back({1, {20, y}, {80, y + 60}, none});
      s.push_back({2, {100, y}, {380, y + 60}, none});
    }
    cases.push_back({"icons and labels on a panel: the panel, the icons, the labels", s, 3});
  }
  cases.push_back({"a label over a picture over a label keeps its three calls",
                   {{2, {0, 0}, {50, 50}, none}, {1, {10, 10}, {60, 60}, none}, {2, {20, 20}, {70, 70}, none}},
                   3});
  cases.push_back({"one texture under two clips is two calls",
                   {{1, {0, 120}, {50, 170}, list}, {1, {100, 0}, {150, 50}, none}, {1, {200, 200}, {250, 250}, list}},
                   2});
  cases.push_back({"what lies off the screen or outside its clip draws nothing",
                   {{1, {-100, 0}, {-10, 50}, none},
                    {2, {0, 1000}, {50, 1050}, none},
                    {3, {0, 0}, {50, 50}, list},
                    {1, {10, 10}, {20, 20}, none}},
                   1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OverlayBatch b;
    b.Clear(400, 800);
    Submit(b, c.subs);
    EXPECT_EQ(b.commands().size(), c.calls);
  }
}

// --- the atlas ---

namespace {

TexturePtr Solid(int w, int h, Color c) { return Texture::Create(w, h, c); }

// The page texel that a picture's uv lands on.
Color PageAt(const UiAtlas::Placement& p, Vec2 uv) {
  const Vec2 at = p.offset + uv * p.scale;
  return p.page->GetPixelBilinear(at.x, at.y);
}

}  // namespace

TEST(UiAtlasTest, SmallPicturesAndPlainColourShareThePageAndReadTheirOwnTexels) {
  UiAtlas atlas;
  UiAtlas::Placement white;
  EXPECT_FALSE(atlas.Place(nullptr, white)) << "no page yet: plain colour draws as it is";
  TexturePtr red = Solid(16, 16, Color(1, 0, 0, 1)), blue = Solid(40, 8, Color(0, 0, 1, 0.5f));
  red->SetPixel(15, 15, Color(0, 1, 0, 1));  // a green top-right corner
  UiAtlas::Placement pr, pb;
  ASSERT_TRUE(atlas.Place(red.get(), pr));
  ASSERT_TRUE(atlas.Place(blue.get(), pb));
  ASSERT_TRUE(atlas.Place(nullptr, white));
  EXPECT_EQ(pr.page, pb.page);
  EXPECT_EQ(white.page, pr.page);
  EXPECT_EQ(atlas.entryCount(), 2u);
  struct Probe {
    const UiAtlas::Placement* p;
    Vec2 uv;
    Color expected;
  };
  const Probe probes[] = {
      {&pr, {0.0f, 0.0f}, Color(1, 0, 0, 1)},  // the very corner reads the edge texel (padding)
      {&pr, {0.5f, 0.5f}, Color(1, 0, 0, 1)},
      {&pr, {1.0f, 1.0f}, Color(0, 1, 0, 1)},  // the green corner, extruded outwards
      {&pb, {0.0f, 1.0f}, Color(0, 0, 1, 0.5f)},
      {&pb, {1.0f, 0.0f}, Color(0, 0, 1, 0.5f)},
      {&white, {0.3f, 0.9f}, Color(1, 1, 1, 1)},
  };
  for (const Probe& p : probes) {
    Color c = PageAt(*p.p, p.uv);
    EXPECT_TRUE(RenderFixture::Near(c, p.expected, 0.01f) && std::abs(c.a - p.expected.a) < 0.01f)
        << p.uv.x << "," << p.uv.y << " reads " << c.r << "," << c.g << "," << c.b << "," << c.a;
  }
}

TEST(UiAtlasTest, PicturesThatCannotShareAPageDrawOnTheirOwn) {
  UiAtlas atlas;
  TexturePtr repeat = Solid(8, 8, Color(1.0f)), nearest = Solid(8, 8, Color(1.0f));
  repeat->wrap = TextureWrap::Repeat;
  nearest->filter = TextureFilter::Nearest;
  TexturePtr big = Solid(UiAtlas::kMaxEntrySide + 1, 4, Color(1.0f));
  Texture onStack(8, 8);  // not shared: its death could not be noticed
  UiAtlas::Placement p;
  for (const Texture* t : {repeat.get(), nearest.get(), big.get(), &onStack})
    EXPECT_FALSE(atlas.Place(t, p)) << t->width() << "x" << t->height();
  EXPECT_EQ(atlas.entryCount(), 0u);
}

TEST(UiAtlasTest, ChangedPicturesAreCopiedAgainUntilTheyKeepChanging) {
  UiAtlas atlas;
  TexturePtr t = Solid(8, 8, Color(1, 0, 0, 1));
  UiAtlas::Placement p;
  ASSERT_TRUE(atlas.Place(t.get(), p));
  t->Fill(Color(0, 1, 0, 1));
  ASSERT_TRUE(atlas.Place(t.get(), p));
  EXPECT_TRUE(RenderFixture::Near(PageAt(p, {0.5f, 0.5f}), Color(0, 1, 0, 1)));
  t->Fill(Color(0, 0, 1, 1));
  ASSERT_TRUE(atlas.Place(t.get(), p));
  EXPECT_TRUE(RenderFixture::Near(PageAt(p, {0.5f, 0.5f}), Color(0, 0, 1, 1)));
  t->Fill(Color(1, 1, 0, 1));
  EXPECT_FALSE(atlas.Place(t.get(), p)) << "a picture that keeps changing leaves the page";
  EXPECT_FALSE(atlas.Contains(t.get()));
}

// A generated sprite keeps no CPU copy once it is on the GPU; in the page it is on the GPU.
TEST(UiAtlasTest, AFilePictureGivesUpItsCpuCopyOnceInThePage) {
  const std::string path = (std::filesystem::temp_directory_path() / "calmora_atlas_source.png").string();
  ASSERT_TRUE(Solid(12, 12, Color(0, 1, 0, 1))->SavePNG(path));
  TexturePtr t = Texture::LoadPNG(path);
  ASSERT_NE(t, nullptr);
  t->DropPixelsAfterUpload();
  UiAtlas atlas;
  UiAtlas::Placement p;
  ASSERT_TRUE(atlas.Place(t.get(), p));
  EXPECT_FALSE(t->hasPixels());
  EXPECT_TRUE(RenderFixture::Near(PageAt(p, {0.5f, 0.5f}), Color(0, 1, 0, 1)));
  EXPECT_TRUE(RenderFixture::Near(t->GetPixel(3, 3), Color(0, 1, 0, 1))) << "read back from its file";
  ASSERT_TRUE(atlas.Place(t.get(), p)) << "reading it back changed nothing";
  std::filesystem::remove(path);
}

TEST(UiAtlasTest, APictureThatDiedIsNeverReadForANewOne) {
  UiAtlas atlas;
  UiAtlas::Placement p;
  for (int i = 0; i < 20; ++i) {  // the allocator is free to reuse addresses
    const Color c = i % 2 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1);
    TexturePtr t = Solid(8, 8, c);
    ASSERT_TRUE(atlas.Place(t.get(), p));
    EXPECT_TRUE(RenderFixture::Near(PageAt(p, {0.5f, 0.5f}), c)) << i;
  }
  EXPECT_EQ(atlas.entryCount(), 0u) << "all twenty are gone";
}

TEST(UiAtlasTest, AFullPageGrowsBetweenFramesAndKeepsItsEntries) {
  UiAtlas atlas;
  TexturePtr a = Solid(300, 300, Color(1, 0, 0, 1)), b = Solid(300, 300, Color(0, 1, 0, 1));
  UiAtlas::Placement pa, pb;
  ASSERT_TRUE(atlas.Place(a.get(), pa));
  ASSERT_EQ(atlas.page()->width(), UiAtlas::kFirstPageSide);
  EXPECT_FALSE(atlas.Place(b.get(), pb)) << "two do not fit the first page: the second draws on its own";
  EXPECT_FALSE(atlas.Place(b.get(), pb)) << "the page grows only between frames";
  atlas.BeginFrame();
  EXPECT_EQ(atlas.page()->width(), 2 * UiAtlas::kFirstPageSide);
  ASSERT_TRUE(atlas.Place(b.get(), pb));
  ASSERT_TRUE(atlas.Place(a.get(), pa));
  EXPECT_TRUE(RenderFixture::Near(PageAt(pa, {0.5f, 0.5f}), Color(1, 0, 0, 1))) << "kept through the growth";
  EXPECT_TRUE(RenderFixture::Near(PageAt(pa, {1.0f, 1.0f}), Color(1, 0, 0, 1)));
  EXPECT_TRUE(RenderFixture::Near(PageAt(pb, {0.5f, 0.5f}), Color(0, 1, 0, 1)));
}

TEST(UiAtlasTest, AFullLargestPageRestartsWhenPicturesLeftHoles) {
  UiAtlas atlas;
  std::vector<TexturePtr> keep;
  UiAtlas::Placement p;
  // 500-texel squares: four to a row of the largest page, sixteen in all.
  for (int frame = 0; frame < 6 && keep.size() < 16; ++frame) {
    while (keep.size() < 16) {
      keep.push_back(Solid(500, 500, Color(0, 0, 1, 1)));
      if (!atlas.Place(keep.back().get(), p)) break;
    }
    atlas.BeginFrame();
  }
  ASSERT_EQ(atlas.page()->width(), UiAtlas::kMaxPageSide);
  for (const TexturePtr& t : keep) ASSERT_TRUE(atlas.Place(t.get(), p));
  TexturePtr extra = Solid(500, 500, Color(1, 0, 0, 1));
  EXPECT_FALSE(atlas.Place(extra.get(), p));
  atlas.BeginFrame();
  EXPECT_FALSE(atlas.Place(extra.get(), p)) << "no holes: it keeps drawing on its own";
  keep.erase(keep.begin());
  EXPECT_FALSE(atlas.Place(extra.get(), p)) << "the restart waits for the frame's end";
  atlas.BeginFrame();
  ASSERT_TRUE(atlas.Place(extra.get(), p));
  EXPECT_TRUE(RenderFixture::Near(PageAt(p, {0.5f, 0.5f}), Color(1, 0, 0, 1)));
  for (const TexturePtr& t : keep) ASSERT_TRUE(atlas.Place(t.get(), p)) << "the live ones pack again";
}

// Through the batch: icons, panels and plain colour of a screen are one call; a picture
// drawn outside its own edges (uvs beyond 0..1) keeps its texture.
TEST(UiAtlasTest, TheBatchDrawsAPanelOfIconsAndColourInOneCall) {
  UiAtlas atlas;
  OverlayBatch b;
  b.SetAtlas(&atlas);
  TexturePtr icons[3] = {Solid(64, 64, Color(1, 0, 0, 1)), Solid(64, 64, Color(0, 1, 0, 1)),
                         Solid(32, 32, Color(0, 0, 1, 1))};
  auto fill = [&] {
    b.Clear(400, 800);
    b.AddRect({0, 0}, {400, 800}, Color(0.9f, 0.9f, 0.9f, 1));
    for (int r = 0; r < 6; ++r) {
      const float y = 20.0f + 100.0f * float(r);
      b.AddQuad(icons[r % 3].get(), {20, y}, {80, y + 60}, Vec4(0, 0, 1, 1), Color(1.0f));
      b.AddRect({100, y + 20}, {380, y + 40}, Color(0.2f, 0.3f, 0.4f, 1));  // a slider track
    }
    b.Seal();
  };
  fill();  // the page is made during the first frame: plain colour joins it from the next
  fill();
  ASSERT_EQ(b.commands().size(), 1u);
  EXPECT_EQ(b.commands()[0].texture, atlas.page());
  b.Clear(400, 800);
  b.AddQuad(icons[0].get(), {0, 0}, {100, 100}, Vec4(0, 0, 2, 2), Color(1.0f));
  b.Seal();
  ASSERT_EQ(b.commands().size(), 1u);
  EXPECT_EQ(b.commands()[0].texture, icons[0].get());
  EXPECT_EQ(b.vertices()[2].uv, Vec2(2, 2));
}

// On the GPU: a small picture stretched large from the page looks as it does on its own,
// with no colour of its neighbours at its edges.
using OverlayRender = RenderFixture;

TEST_F(OverlayRender, APictureFromTheAtlasKeepsCleanEdgesWhenStretched) {
  Start(200, 200);
  OrthoCamera(1.0f, Color(0, 0, 0, 1));
  TexturePtr red = Texture::Create(8, 8, Color(1, 0, 0, 1)), green = Texture::Create(8, 8, Color(0, 1, 0, 1));
  auto draw = [&] {
    OverlayBatch& ov = render->overlay();
    ov.AddQuad(green.get(), {0, 0}, {4, 4}, Vec4(0, 0, 1, 1), Color(1.0f));  // packed next to red
    ov.AddQuad(red.get(), {20, 20}, {180, 180}, Vec4(0, 0, 1, 1), Color(1.0f));
    Frame();
  };
  draw();
  EXPECT_EQ(render->stats().drawCalls, 1) << "both from the page";
  Grab();
  for (Vec2 p : {Vec2(20, 20), Vec2(179, 179), Vec2(20, 179), Vec2(179, 20), Vec2(100, 100)})
    EXPECT_TRUE(ColorNear(Pixel(int(p.x), int(p.y)), Color(1, 0, 0, 1), 0.01f)) << p.x << "," << p.y;
  EXPECT_TRUE(ColorNear(Pixel(19, 100), Color(0, 0, 0, 1), 0.01f));
}

}  // namespace engine::test
