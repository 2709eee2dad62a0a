// DeformableMesh: rest stays rest, the push and step formulas, normals that follow a dent,
// the range upload, and bad input that must never explode or leave NaN behind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/render/DeformableMesh.h"

namespace engine::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A mesh of bare vertices without triangles, for tests that follow single points by hand or need a
// faulty vertex.
MeshPtr Points(std::vector<Vec3> v) {
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  return m;
}

// Velocities are checked as well as positions, since a NaN speed would reach the positions only
// with the next step.
bool AllFinite(const DeformableMesh& d) {
  for (const Vec3& p : d.displaced())
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  for (const Vec3& v : d.velocities())
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
  return true;
}

// The furthest any vertex is from its rest place. A NaN distance is passed over, because std::max
// keeps m when the comparison is false, so this can't stand in for AllFinite.
float MaxOffset(const DeformableMesh& d) {
  float m = 0.0f;
  for (size_t i = 0; i < d.vertexCount(); ++i) m = std::max(m, glm::length(d.displaced()[i] - d.rest()[i]));
  return m;
}

TEST(DeformableMesh, WithoutAPushTheRestShapeStaysExactAndNothingIsUploaded) {
  DeformableMesh d;
  ASSERT_TRUE(d.Bind(Mesh::Sphere(0.5f, 16, 12), "ball"));
  // Clears what binding marked, and the version is taken afterwards, so any later rise must come
  // from Step or Commit.
  d.mesh()->ClearDirty();
  const uint32_t version = d.mesh()->version();
  for (int f = 0; f < 120; ++f) {
    d.Step(20.0f, 5.0f, kDt);
    d.Commit();
  }
  // Compared exactly, not nearly: 120 steps may not add even a rounding error to a shape nobody
  // pushed.
  for (size_t i = 0; i < d.vertexCount(); ++i) {
    EXPECT_EQ(d.displaced()[i], d.rest()[i]);
    EXPECT_EQ(d.velocities()[i], Vec3(0.0f));
  }
  EXPECT_EQ(d.mesh()->version(), version);
}

TEST(DeformableMesh, ThePushAndTheStepFollowTheirFormulas) {
  // Vertices at 1 and 3 units from the point on the x axis, and one exactly at it.
  DeformableMesh d;
  ASSERT_TRUE(d.Bind(Points({{1, 0, 0}, {3, 0, 0}, {0, 0, 0}}), "line"));
  // The expected speeds come from force / (1 + distance²) * dt. At distance 1 that is 10 / 2 / 60,
  // about 0.0833, and at distance 3 it is 10 / 10 / 60, about 0.0167. The third vertex has no
  // direction to be pushed in.
  d.Push(Vec3(0.0f), 10.0f, kDt, InverseSquareFalloff);
  EXPECT_NEAR(d.velocities()[0].x, 10.0f / 2.0f * kDt, 1e-6f);
  EXPECT_NEAR(d.velocities()[1].x, 10.0f / 10.0f * kDt, 1e-6f);
  EXPECT_EQ(d.velocities()[2], Vec3(0.0f)) << "a vertex at the point gets no push";
  // One step: v = (v - (x - rest) k dt)(1 - c dt), x += v dt.
  const float v0 = d.velocities()[0].x;
  // The vertex is still at rest here, so the spring adds nothing and only damping acts: 0.0833 *
  // (1 - 5 / 60) is about 0.0764. The position then moves by the new speed, not the old one.
  d.Step(20.0f, 5.0f, kDt);
  const float v1 = v0 * (1.0f - 5.0f * kDt);
  EXPECT_NEAR(d.velocities()[0].x, v1, 1e-7f);
  EXPECT_NEAR(d.displaced()[0].x, 1.0f + v1 * kDt, 1e-7f);
  // Now the spring pulls on the offset v1 * kDt left by the first step, before damping is applied;
  // v2 comes to about 0.0696.
  const float v2 = (v1 - v1 * kDt * 20.0f * kDt) * (1.0f - 5.0f * kDt);
  d.Step(20.0f, 5.0f, kDt);
  EXPECT_NEAR(d.velocities()[0].x, v2, 1e-7f);
}

TEST(DeformableMesh, ADentSettlesBackExactlyToRestAndSleeps) {
  DeformableMesh d;
  ASSERT_TRUE(d.Bind(Mesh::Sphere(0.5f, 16, 12), "ball"));
  // The point lies 0.1 above the top of the ball, so the push is strongest there and goes
  // downwards.
  d.Push(Vec3(0, 0.6f, 0), 30.0f, kDt, InverseSquareFalloff);
  d.Step(20.0f, 5.0f, kDt);
  d.Commit();
  EXPECT_FALSE(d.asleep());
  EXPECT_GT(MaxOffset(d), 0.0f);
  int frames = 0;
  // The limit is 60 seconds of frames, so a mesh that never falls asleep fails the test instead of
  // hanging it.
  while (!d.asleep() && frames < 3600) {
    d.Step(20.0f, 5.0f, kDt);
    d.Commit();
    ++frames;
  }
  EXPECT_TRUE(d.asleep());
  // A damped spring only draws nearer to rest, so exact equality needs the vertices to be put on
  // their rest places when the mesh goes to sleep.
  for (size_t i = 0; i < d.vertexCount(); ++i) ASSERT_EQ(d.displaced()[i], d.rest()[i]);
  EXPECT_EQ(d.mesh()->vertices(), std::vector<Vec3>(d.rest().begin(), d.rest().end())) << "rest uploaded";
}

TEST(DeformableMesh, NormalsFollowTheDentAndSeamsShareOne) {
  DeformableMesh d;
  ASSERT_TRUE(d.Bind(Mesh::Sphere(0.5f, 24, 16), "ball"));
  // A copy, because Commit rewrites the normals in the mesh.
  const std::vector<Vec3> restNormals = d.mesh()->normals();
  // Seam vertices (same rest position) carry one normal.
  for (size_t i = 0; i < d.vertexCount(); ++i)
    for (size_t j = i + 1; j < d.vertexCount(); ++j)
      if (d.rest()[i] == d.rest()[j]) { ASSERT_EQ(restNormals[i], restNormals[j]) << i << " " << j; }
  // A dent from just off the side (+x): normals near it tilt away from +x.
  for (int f = 0; f < 6; ++f) {
    // The point is just outside the surface at x 0.5. Six pushes in a row make a dent deep enough
    // to turn the normals measurably.
    d.Push(Vec3(0.52f, 0.05f, 0.0f), 40.0f, kDt, InverseSquareFalloff);
    d.Step(20.0f, 5.0f, kDt);
  }
  d.Commit();
  size_t tilted = 0, near = 0;
  for (size_t i = 0; i < d.vertexCount(); ++i) {
    const Vec3 r = d.rest()[i];
    // Only vertices whose rest place is within 0.2 of the pushed spot are judged.
    if (glm::length(r - Vec3(0.5f, 0.05f, 0.0f)) > 0.2f) continue;
    ++near;
    // A dot product under 0.995 means a turn of more than about 5.7 degrees. More than half of the
    // nearby normals must pass that, and all of them must keep unit length.
    if (glm::dot(d.mesh()->normals()[i], restNormals[i]) < 0.995f) ++tilted;
    EXPECT_NEAR(glm::length(d.mesh()->normals()[i]), 1.0f, 1e-4f);
  }
  ASSERT_GT(near, 0u);
  EXPECT_GT(tilted, near / 2) << "the lighting shows the dent";
}

TEST(DeformableMesh, CommitUploadsPositionsAndNormalsAsARangeEdit) {
  DeformableMesh d;
  ASSERT_TRUE(d.Bind(Mesh::Sphere(0.5f, 12, 8), "ball"));
  // The flags read below must tell of this one Commit, not of the upload that binding asked for.
  d.mesh()->ClearDirty();
  d.Push(Vec3(0, 0.6f, 0), 30.0f, kDt, InverseSquareFalloff);
  d.Step(20.0f, 5.0f, kDt);
  d.Commit();
  const Mesh& m = *d.mesh();
  EXPECT_FALSE(m.layoutDirty()) << "no reallocation, no uv or index upload";
  EXPECT_FALSE(m.indicesDirty());
  // One range spans every vertex, even though the push acts mostly on the top.
  EXPECT_EQ(m.dirtyFirst(), 0u);
  EXPECT_EQ(m.dirtyEnd(), d.vertexCount());
  for (size_t i = 0; i < d.vertexCount(); ++i) ASSERT_EQ(m.vertices()[i], d.displaced()[i]);
  EXPECT_GT(m.bounds().max().y, 0.0f);
  EXPECT_LT(m.bounds().max().y, 0.5f) << "the bounds follow the dented top";
}

TEST(DeformableMesh, BindingGivesTheObjectItsOwnCopy) {
  MeshPtr shared = Mesh::Sphere(0.5f, 12, 8);
  // Held by value, so an edit of the shared mesh would show up as a difference.
  const std::vector<Vec3> before = shared->vertices();
  DeformableMesh a, b;
  ASSERT_TRUE(a.Bind(shared, "a"));
  ASSERT_TRUE(b.Bind(shared, "b"));
  EXPECT_NE(a.mesh(), shared);
  EXPECT_NE(a.mesh(), b.mesh());
  // Only a is deformed; the shared mesh and b, bound to the same source, must both keep the
  // original vertices.
  a.Push(Vec3(0, 0.6f, 0), 30.0f, kDt, InverseSquareFalloff);
  a.Step(20.0f, 5.0f, kDt);
  a.Commit();
  EXPECT_EQ(shared->vertices(), before);
  EXPECT_EQ(b.mesh()->vertices(), before);
  EXPECT_EQ(a.mesh()->uv(), shared->uv());
}

// One row of hostile input. Where no log fragment is given, the log is not looked at and only the
// finite and limit checks apply.
struct BadCase {
  const char* what;
  Vec3 point;
  float force, spring, damping, dt;
  const char* log;  // expected log fragment, or nullptr
};

TEST(DeformableMesh, BadInputNeverExplodesNorLeavesNaN) {
  const BadCase cases[] = {
      {"NaN point", Vec3(kNaN, 0, 0), 30, 20, 5, kDt, "is skipped"},
      {"infinite point", Vec3(0, kInf, 0), 30, 20, 5, kDt, "is skipped"},
      {"NaN force", Vec3(0, 0.6f, 0), kNaN, 20, 5, kDt, "is skipped"},
      {"far away point", Vec3(1e30f, 0, 0), 1e6f, 20, 5, kDt, nullptr},
      {"zero spring and damping", Vec3(0, 0.6f, 0), 30, 0, 0, kDt, nullptr},
      {"negative spring and damping", Vec3(0, 0.6f, 0), 30, -20, -5, kDt, nullptr},
      {"huge spring", Vec3(0, 0.6f, 0), 30, 1e7f, 5, kDt, nullptr},
      {"huge damping", Vec3(0, 0.6f, 0), 30, 20, 1e5f, kDt, nullptr},
      {"stalled frame", Vec3(0, 0.6f, 0), 30, 25, 3.5f, 1.0f / 3.0f, nullptr},
      {"huge force", Vec3(0, 0.6f, 0), 1e30f, 20, 5, kDt, nullptr},
      {"NaN time step", Vec3(0, 0.6f, 0), 30, 20, 5, kNaN, "is skipped"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, so a message from an earlier case can't satisfy this one.
    LogClearRecent();
    DeformableMesh d;
    ASSERT_TRUE(d.Bind(Mesh::Sphere(0.5f, 12, 8), c.what));
    for (int f = 0; f < 90; ++f) {
      // Pushes during the first 30 frames and then leaves the mesh alone for 60, so both a growing
      // dent and its release are covered.
      if (f < 30) d.Push(c.point, c.force, c.dt, InverseSquareFalloff);
      d.Step(c.spring, c.damping, c.dt);
      d.Commit();
    }
    EXPECT_TRUE(AllFinite(d));
    // The small factor leaves room for rounding when a vertex is held right at the limit.
    EXPECT_LE(MaxOffset(d), d.maxDisplacement * 1.0001f);
    // One sum is enough: a NaN or infinite component makes it non-finite, and opposite infinities
    // add up to NaN.
    for (const Vec3& p : d.mesh()->vertices()) ASSERT_TRUE(std::isfinite(p.x + p.y + p.z));
    if (c.log) { EXPECT_NE(LogRecent(8).find(c.log), std::string::npos) << LogRecent(8); }
  }
}

TEST(DeformableMesh, AStalledFrameIsSplitIntoStableSubsteps) {
  struct Row {
    float dt, spring, damping;
    int substeps;
  };
  // A stall of 1/3 s takes 10 substeps even with spring and damping at 0, so its length alone asks
  // for them. A spring of 1e7 raises an ordinary frame from 1 to 16, and a zero or negative time
  // gives none.
  const Row rows[] = {
      {kDt, 20, 5, 1},         {kDt, 2.5f, 0.95f, 1}, {kDt, 25, 3.5f, 1}, {1.0f / 3.0f, 25, 3.5f, 10},
      {1.0f / 3.0f, 0, 0, 10}, {kDt, 1e7f, 5, 16},    {0, 20, 5, 0},      {-1, 20, 5, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(DeformableMesh::Substeps(r.dt, r.spring, r.damping), r.substeps) << r.dt << " " << r.spring;
  // A stall of 1/3 s with a stiff spring still settles like the same time in frames.
  DeformableMesh a, b;
  ASSERT_TRUE(a.Bind(Points({{1, 0, 0}}), "a"));
  ASSERT_TRUE(b.Bind(Points({{1, 0, 0}}), "b"));
  a.velocities()[0] = b.velocities()[0] = Vec3(2, 0, 0);
  a.Push(Vec3(0.0f), 1.0f, kDt, InverseSquareFalloff);
  b.Push(Vec3(0.0f), 1.0f, kDt, InverseSquareFalloff);
  // Both cover 1/3 s, a in one call and b in ten calls of 1/30 s, the length that 10 substeps give
  // each part of a's stall.
  a.Step(25.0f, 3.5f, 1.0f / 3.0f);
  for (int f = 0; f < 10; ++f) b.Step(25.0f, 3.5f, 1.0f / 30.0f);
  EXPECT_NEAR(a.displaced()[0].x, b.displaced()[0].x, 1e-5f);
}

TEST(DeformableMesh, AMissingOrEmptyMeshIsLoggedAndLeftAlone) {
  LogClearRecent();
  DeformableMesh d;
  // Each refusal must name the object it was given, which is how the three messages are told apart
  // in the log read afterwards.
  EXPECT_FALSE(d.Bind(nullptr, "none"));
  EXPECT_FALSE(d.Bind(std::make_shared<Mesh>(), "empty"));
  EXPECT_FALSE(d.Bind(Points({{kNaN, 0, 0}}), "nan"));
  const std::string log = LogRecent(8);
  EXPECT_NE(log.find("'none': the mesh is missing"), std::string::npos) << log;
  EXPECT_NE(log.find("'empty': the mesh has no vertices"), std::string::npos) << log;
  EXPECT_NE(log.find("'nan': the mesh has a non-finite vertex"), std::string::npos) << log;
  // After three failed binds there are no vertices to work on; these calls must pass quietly and
  // leave the object unbound.
  d.Push(Vec3(0.0f), 10.0f, kDt, InverseSquareFalloff);
  d.Step(20.0f, 5.0f, kDt);
  d.Commit();
  EXPECT_FALSE(d.bound());
  EXPECT_EQ(d.vertexCount(), 0u);
}

}  // namespace
}  // namespace engine::test
