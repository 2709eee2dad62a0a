// The lathed pen parts: shape, shading normals and the sharp steps of the outline.
#include <cmath>

#include <gtest/gtest.h>

#include "toys/pen_clicker/PenLathe.h"

namespace {

using engine::Vec2;
using engine::Vec3;

TEST(PenLathe, TurnsTheOutlineIntoASurfaceOfItsSize) {
  // A barrel 0.3 wide from y = -1 to 2 with a 45 degree cone to a 0.1 tip below it.
  const std::vector<Vec2> profile = {{0.1f, -1.2f}, {0.3f, -1.0f}, {0.3f, 2.0f}};
  auto mesh = PenLathe::Build(profile, 24, 30.0f);
  ASSERT_NE(mesh, nullptr);
  const engine::Bounds& b = mesh->bounds();
  EXPECT_NEAR(b.min().y, -1.2f, 1e-5f);
  EXPECT_NEAR(b.max().y, 2.0f, 1e-5f);
  EXPECT_NEAR(b.max().x, 0.3f, 1e-5f);
  EXPECT_NEAR(b.min().z, -0.3f, 1e-3f);
  // Three outline points with a crease in the middle: four rings of 25 (the seam
  // repeats), two bands of 24 quads.
  EXPECT_EQ(mesh->vertexCount(), 4u * 25u);
  EXPECT_EQ(mesh->indices().size(), 2u * 24u * 6u);

  for (size_t i = 0; i < mesh->vertexCount(); ++i) {
    const Vec3 p = mesh->vertices()[i], n = mesh->normals()[i];
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    // Outward: the normal points away from the axis.
    EXPECT_GT(n.x * p.x + n.z * p.z, 0.0f) << i;
  }
}

TEST(PenLathe, SmoothBendsShareOneRingSharpStepsGetTwo) {
  // A gentle 10 degree bend stays smooth at 30; the same outline at 5 creases.
  const std::vector<Vec2> profile = {{0.30f, 0.0f}, {0.30f, 1.0f}, {0.30f + std::tan(10 * engine::kDeg2Rad), 2.0f}};
  EXPECT_EQ(PenLathe::Build(profile, 8, 30.0f)->vertexCount(), 3u * 9u);
  EXPECT_EQ(PenLathe::Build(profile, 8, 5.0f)->vertexCount(), 4u * 9u);
}

TEST(PenLathe, TrianglesFaceOutward) {
  auto mesh = PenLathe::Build({{0.5f, 0.0f}, {0.5f, 1.0f}}, 16, 30.0f);
  const auto& v = mesh->vertices();
  const auto& idx = mesh->indices();
  for (size_t t = 0; t < idx.size(); t += 3) {
    Vec3 a = v[idx[t]], b = v[idx[t + 1]], c = v[idx[t + 2]];
    Vec3 centre = (a + b + c) / 3.0f;
    // Clockwise seen from outside in a left-handed world: cross(b - a, c - a) points out.
    Vec3 n = glm::cross(b - a, c - a);
    EXPECT_GT(glm::dot(n, Vec3(centre.x, 0, centre.z)), 0.0f) << t / 3;
  }
}

TEST(PenLathe, ChromePartsCarryAReflectionInTheirColours) {
  auto plain = PenLathe::Build({{0.2f, 0.0f}, {0.2f, 1.0f}}, 32, 30.0f);
  auto chrome = PenLathe::Build({{0.2f, 0.0f}, {0.2f, 1.0f}}, 32, 30.0f, true);
  EXPECT_TRUE(plain->colors().empty());
  ASSERT_EQ(chrome->colors().size(), chrome->vertexCount());
  float lo = 10, hi = -10;
  for (const auto& c : chrome->colors()) lo = std::min(lo, c.r), hi = std::max(hi, c.r);
  EXPECT_GT(hi - lo, 0.5f) << "a bright band and darker sides";
}

TEST(PenLathe, AnOutlineOfOnePointMakesNoMesh) {
  EXPECT_EQ(PenLathe::Build({{0.2f, 0.0f}}, 16, 30.0f), nullptr);
  EXPECT_EQ(PenLathe::Build({}, 16, 30.0f), nullptr);
}

}  // namespace
