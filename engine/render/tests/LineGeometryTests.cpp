// The triangles of line renderers: one even strip with feathered edges, the same
// geometry for a line grown point by point (kept between frames) and one set at once,
// tinted lines sharing one draw, and the line store: kept lines draw the stream's
// triangles in their own order, a growing line writes only what it adds, and the GPU copy
// built range by range draws the same picture as one made whole.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/render/LineGeometry.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/tests/RenderFixture.h"

namespace engine::test {

using LineGeometry = RenderFixture;

namespace {
struct Geometry {
  std::vector<StreamVertex> v;
  std::vector<uint32_t> idx;
};
Geometry Of(const LineRenderer& lr, Color tint = Color(1.0f), LineVertexColor mode = LineVertexColor::Multiply) {
  Geometry g;
  AppendLineGeometry(lr, Vec3(0, 0, 1), tint, mode, g.v, g.idx);
  return g;
}
// A line's triangles as corner positions, empty triangles left out.
using Triangles = std::vector<std::array<Vec3, 3>>;
Triangles TrianglesOf(const std::vector<StreamVertex>& v, const std::vector<uint32_t>& idx, size_t first,
                      size_t count) {
  Triangles t;
  for (size_t i = first; i + 3 <= first + count; i += 3) {
    const uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
    if (a == b && b == c) continue;
    t.push_back({v[a].position, v[b].position, v[c].position});
  }
  return t;
}
std::vector<Vec3> Zigzag(int n) {
  std::vector<Vec3> p;
  for (int i = 0; i < n; ++i) p.push_back(Vec3(0.3f * float(i), (i % 2) ? 0.4f : 0.0f, 0.0f));
  return p;
}
}  // namespace

TEST_F(LineGeometry, AStripKeepsItsWidthThroughBendsAndFeathersAcross) {
  Start(200, 200, true);
  auto* lr = world->CreateObject("L")->AddComponent<LineRenderer>();
  lr->startWidth = lr->endWidth = 0.2f;
  lr->SetPositions({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(1, 1, 0)});  // a right angle, a repeat
  Geometry g = Of(*lr);
  ASSERT_EQ(g.v.size(), 6u) << "two vertices per distinct point";
  ASSERT_EQ(g.idx.size(), 12u) << "two triangles per segment";
  for (uint32_t i : g.idx) EXPECT_LT(i, g.v.size());
  for (size_t i = 0; i < g.v.size(); ++i) EXPECT_EQ(g.v[i].uv.y, float(i % 2)) << "v runs 0 to 1 across";
  // Ends: half the width either side; the corner: the miter, sqrt 2 times as far.
  EXPECT_NEAR(glm::distance(g.v[0].position, g.v[1].position), 0.2f, 1e-5f);
  EXPECT_NEAR(glm::distance(g.v[2].position, g.v[3].position), 0.2f * std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(glm::distance(g.v[4].position, g.v[5].position), 0.2f, 1e-5f);
}

TEST_F(LineGeometry, CornersAndCapsAreFansJoinedToTheRightStripPairs) {
  Start(200, 200, true);
  auto* lr = world->CreateObject("L")->AddComponent<LineRenderer>();
  lr->numCornerVertices = 2;
  lr->numCapVertices = 2;
  lr->SetPositions(Zigzag(5));
  Geometry g = Of(*lr);
  for (uint32_t i : g.idx) ASSERT_LT(i, g.v.size());
  // Strip vertices come in pairs (v = 0 then v = 1); a triangle is either all strip or a
  // fan's (its centre and two rim points), never a strip joined into a fan.
  std::vector<bool> strip(g.v.size(), false);
  for (size_t i = 1; i < g.v.size(); ++i)
    if (g.v[i].uv.y == 1.0f) strip[i] = strip[i - 1] = true;
  for (size_t t = 0; t < g.idx.size(); t += 3) {
    int inStrip = 0, centres = 0;
    for (int k = 0; k < 3; ++k) {
      const uint32_t i = g.idx[t + size_t(k)];
      inStrip += strip[i];
      centres += g.v[i].uv.y == 0.5f;
    }
    EXPECT_TRUE(inStrip == 3 || (inStrip == 0 && centres == 1)) << "triangle " << t / 3;
  }
}

TEST_F(LineGeometry, ALineGrownPointByPointMatchesOneSetAtOnce) {
  Start(200, 200, true);
  struct Case {
    const char* what;
    int corners;
    LineVertexColor mode;
  } cases[] = {{"plain", 0, LineVertexColor::Multiply}, {"round corners", 3, LineVertexColor::TintOnly}};
  for (const Case& c : cases) {
    auto* grown = world->CreateObject("grown")->AddComponent<LineRenderer>();
    auto* whole = world->CreateObject("whole")->AddComponent<LineRenderer>();
    for (LineRenderer* lr : {grown, whole}) lr->numCornerVertices = c.corners;
    const std::vector<Vec3> pts = Zigzag(40);
    for (size_t i = 0; i < pts.size(); ++i) {
      grown->AddPosition(pts[i]);
      Of(*grown, Color(0.5f, 1, 1, 1), c.mode);  // one frame each
    }
    whole->SetPositions(pts);
    Geometry a = Of(*grown, Color(0.5f, 1, 1, 1), c.mode), b = Of(*whole, Color(0.5f, 1, 1, 1), c.mode);
    ASSERT_EQ(a.v.size(), b.v.size()) << c.what;
    ASSERT_EQ(a.idx, b.idx) << c.what;
    for (size_t i = 0; i < a.v.size(); ++i) {
      EXPECT_NEAR(glm::distance(a.v[i].position, b.v[i].position), 0.0f, 1e-5f) << c.what << " vertex " << i;
      EXPECT_EQ(a.v[i].color, b.v[i].color) << c.what;
    }
    // A change of the points themselves starts over.
    grown->SetPosition(0, Vec3(-1, -1, 0));
    EXPECT_NE(Of(*grown).v[0].position, a.v[0].position) << c.what;
  }
}

TEST_F(LineGeometry, LinesTintedByTheirOwnMaterialsShareOneDraw) {
  Start(300, 300, true);
  OrthoCamera(5.0f);
  MaterialPtr shared = Material::Create(ShaderKind::Line);
  shared->blend = BlendMode::Alpha;
  shared->renderQueue = 3000;
  for (int i = 0; i < 24; ++i) {
    auto* lr = world->CreateObject("L")->AddComponent<LineRenderer>();
    lr->SetPositions({Vec3(-2, 0.1f * float(i), 0), Vec3(2, 0.1f * float(i), 0)});
    lr->SetSharedMaterial(shared);
    lr->material()->SetColor(Color(float(i) / 24.0f, 0.5f, 1.0f, 1.0f));  // each its own copy
  }
  Frame();
  EXPECT_EQ(RenderSystem::Of(*world)->stats().drawCalls, 1);
}

TEST_F(LineGeometry, KeptLinesDrawTheStreamsTrianglesAndWriteOnlyWhatTheyAdd) {
  Start(200, 200, true);
  struct Case {
    const char* what;
    int corners;
    bool repeats;  // every other point repeats the one before
  } cases[] = {{"plain", 0, false}, {"round corners", 2, false}, {"repeated points", 0, true}};
  for (const Case& c : cases) {
    // Three copies growing together, as a mandala stroke does; the middle one is dropped
    // half way through.
    std::vector<LineRenderer*> lines;
    for (int k = 0; k < 3; ++k) {
      auto* lr = world->CreateObject("L")->AddComponent<LineRenderer>();
      lr->numCornerVertices = c.corners;
      lr->startWidth = lr->endWidth = 0.1f + 0.05f * float(k);
      lines.push_back(lr);
    }
    LineStore store;
    const std::vector<Vec3> pts = Zigzag(300);
    int bigWrites = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      if (i == 150) lines.erase(lines.begin() + 1);
      for (size_t k = 0; k < lines.size(); ++k)
        lines[k]->AddPosition(c.repeats && i % 2 == 1 ? lines[k]->positions().back() : pts[i] + Vec3(0, float(k), 0));
      store.BeginFrame();
      uint32_t next = 0;
      for (size_t k = 0; k < lines.size(); ++k) {
        uint32_t first = 0, count = 0;
        const bool drawn = store.Emit(*lines[k], Vec3(0, 0, 1), Color(1.0f), LineVertexColor::Multiply, first, count);
        Geometry want = Of(*lines[k]);
        ASSERT_EQ(drawn, !want.idx.empty()) << c.what << ": drawn only with two distinct points; point " << i;
        if (!drawn) continue;
        if (k > 0) { EXPECT_EQ(first, next) << c.what << ": neighbouring slots make one draw"; }
        next = first + count;
        const Triangles got = TrianglesOf(store.stream().vertices, store.stream().indices, first, count);
        const Triangles ref = TrianglesOf(want.v, want.idx, 0, want.idx.size());
        ASSERT_EQ(got.size(), ref.size()) << c.what << " line " << k << " point " << i;
        for (size_t t = 0; t < got.size(); ++t)
          for (int j = 0; j < 3; ++j)
            ASSERT_LT(glm::distance(got[t][size_t(j)], ref[t][size_t(j)]), 1e-5f)
                << c.what << " line " << k << " point " << i << " triangle " << t;
      }
      store.EndFrame();
      // What this frame wrote: a few vertices per line, unless slots were laid out again.
      size_t written = 0;
      for (const RetainedStream::Range& r : store.stream().dirtyVertices) written += r.count;
      if (written > 16 * lines.size()) ++bigWrites;
      store.Uploaded();
      EXPECT_TRUE(store.stream().dirtyVertices.empty());
    }
    // Layouts: the first, a doubling every so often, and the drop.
    EXPECT_LE(bigWrites, 10) << c.what;
    EXPECT_EQ(store.slotCount(), 2u) << c.what;
    // Once no kept line is drawn the store gives its memory back.
    store.BeginFrame();
    store.EndFrame();
    EXPECT_EQ(store.slotCount(), 0u) << c.what;
    EXPECT_EQ(store.stream().vertices.capacity(), 0u) << c.what;
    for (LineRenderer* lr : lines) world->Destroy(lr->gameObject());
    Frame();
  }
}

TEST_F(LineGeometry, AGrowingLineLooksTheSameAsOneDrawnWhole) {
  // The GPU copy of the store is filled range by range as the line grows; a line given
  // all its points at once is sent whole. Both must give the same picture.
  std::vector<std::vector<uint8_t>> shots;
  for (bool grow : {true, false}) {
    Start(160, 160);
    OrthoCamera(2.0f);
    MaterialPtr mat = Material::Create(ShaderKind::Line);
    mat->blend = BlendMode::Alpha;
    mat->renderQueue = 3000;
    std::vector<LineRenderer*> lines;
    for (int k = 0; k < 4; ++k) {
      auto* lr = world->CreateObject("L")->AddComponent<LineRenderer>();
      lr->startWidth = lr->endWidth = 0.08f;
      lr->startColor = lr->endColor = Color(1.0f, 0.3f * float(k), 0.2f, 0.8f);
      lr->SetSharedMaterial(mat);
      lines.push_back(lr);
    }
    auto at = [](int i, int k) {
      const float a = float(i) * 0.09f + float(k) * 1.5708f;
      const float r = 0.3f + 0.004f * float(i);
      return Vec3(r * std::cos(a), r * std::sin(a), 0.0f);
    };
    const int n = 300;
    if (grow) {
      for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) lines[size_t(k)]->AddPosition(at(i, k));
        Frame();
      }
    } else {
      for (int k = 0; k < 4; ++k) {
        std::vector<Vec3> p;
        for (int i = 0; i < n; ++i) p.push_back(at(i, k));
        lines[size_t(k)]->SetPositions(p);
      }
      Frame();
    }
    Grab();
    shots.push_back(pixels);
    int lit = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) lit += Pixel(x, y).r > 0.5f;
    EXPECT_GT(lit, 500) << "the spiral is drawn";
    TearDown();
  }
  ASSERT_EQ(shots[0].size(), shots[1].size());
  size_t differ = 0;
  for (size_t i = 0; i < shots[0].size(); ++i) differ += std::abs(int(shots[0][i]) - int(shots[1][i])) > 2;
  EXPECT_EQ(differ, 0u);
}

}  // namespace engine::test
