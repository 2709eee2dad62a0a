// The triangles of line renderers: one even strip with feathered edges, the same
// geometry for a line grown point by point (kept between frames) and one set at once,
// and tinted lines sharing one draw.
#include <gtest/gtest.h>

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

}  // namespace engine::test
