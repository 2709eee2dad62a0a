/*
 * Awake picks a mesh by the shape name and hands it to the object's MeshFilter. Corn and Kernel
 * build their meshes on first request and keep them in static storage, so later objects receive
 * the same pointer. Both builders describe their form as two functions of direction, one for
 * radius and one for colour, and Blob samples these over a sphere grid to make the triangles.
 */
#include "toys/popcorn/PopcornShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"

namespace Popcorn {

ENGINE_REGISTER_COMPONENT(PopcornShape);

using engine::Color;
using engine::Vec3;

namespace {

// A sphere of rings x segments whose radius along each direction is radius(dir), with
// colour colour(dir, r); normals recomputed from the surface.
template <class R, class C>
engine::MeshPtr Blob(const char* name, int rings, int segments, R radius, C colour) {
  std::vector<Vec3> pos;
  std::vector<Color> col;
  std::vector<uint32_t> idx;
  for (int i = 0; i <= rings; ++i) {
    const float th = float(M_PI) * float(i) / float(rings);
    for (int j = 0; j <= segments; ++j) {
      const float ph = 2.0f * float(M_PI) * float(j % segments) / float(segments);
      const Vec3 d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
      const float r = radius(d);
      pos.push_back(d * r);
      col.push_back(colour(d, r));
    }
  }
  // Each ring holds segments + 1 vertices, so a + row is the vertex one ring further down.
  const uint32_t row = uint32_t(segments + 1);
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const uint32_t a = uint32_t(i) * row + uint32_t(j);
      uint32_t quad[6] = {a, a + row, a + row + 1, a, a + row + 1, a + 1};
      for (int k = 0; k < 6; k += 3) {
        const Vec3 e = glm::cross(pos[quad[k + 1]] - pos[quad[k]], pos[quad[k + 2]] - pos[quad[k]]);
        const Vec3 mid = (pos[quad[k]] + pos[quad[k + 1]] + pos[quad[k + 2]]) / 3.0f;
        // The origin lies inside the surface, so a triangle's centre serves as its outward
        // direction; a winding that faces inward is swapped. At the poles one triangle of each
        // quad collapses to almost no area.
        if (glm::dot(e, mid) < 0.0f) std::swap(quad[k + 1], quad[k + 2]);
        idx.insert(idx.end(), {quad[k], quad[k + 1], quad[k + 2]});
      }
    }
  // The seam column repeats the first one exactly, so smooth normals meet there.
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = name;
  mesh->SetVertices(std::move(pos));
  mesh->SetColors(std::move(col));
  mesh->SetIndices(std::move(idx));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

// The clamp lets callers pass a plain ramp that runs below 0 or above 1.
Color Mix(const Color& a, const Color& b, float t) { return a + (b - a) * glm::clamp(t, 0.0f, 1.0f); }

}  // namespace

void PopcornShape::Visit(engine::FieldVisitor& v) { v.Field("shape", shape); }

void PopcornShape::Awake() {
  engine::MeshFilter* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!filter) {
    engine::LogWarning("PopcornShape '", gameObject()->Path(), "': no MeshFilter to give the mesh to");
    return;
  }
  if (shape == "kernel") {
    filter->SetMesh(Kernel());
  } else {
    if (shape != "corn") engine::LogWarning("PopcornShape '", gameObject()->Path(), "': unknown shape '", shape, "'");
    filter->SetMesh(Corn(world().random().Range(0, kCornVariants)));
  }
}

engine::MeshPtr PopcornShape::Corn(int variant) {
  static std::mutex mutex;
  static std::array<engine::MeshPtr, kCornVariants> meshes;
  // The lock is held through the build, so simultaneous first calls cannot build a variant twice.
  // The mesh is shared: editing it changes every object that uses it.
  std::lock_guard lock(mutex);
  const size_t i = size_t(std::clamp(variant, 0, kCornVariants - 1));
  // The three variants get seeds 17, 48 and 79.
  if (!meshes[i]) meshes[i] = BuildCorn(uint32_t(17 + 31 * i));
  return meshes[i];
}

engine::MeshPtr PopcornShape::Kernel() {
  static std::mutex mutex;
  static engine::MeshPtr mesh;
  std::lock_guard lock(mutex);
  if (!mesh) mesh = BuildKernel();
  return mesh;
}

engine::MeshPtr PopcornShape::BuildCorn(uint32_t seed) {
  engine::Random rnd(seed);
  struct Lobe {
    Vec3 dir;
    float size, sharp;
  };
  std::vector<Lobe> lobes;
  const int n = rnd.Range(5, 8);
  for (int i = 0; i < n; ++i) {
    Vec3 d(rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f), rnd.Range(-1.0f, 1.0f));
    // Normalizing a vector of almost no length would divide by nearly zero, so such a draw becomes
    // straight up.
    if (glm::length(d) < 1e-3f) d = Vec3(0, 1, 0);
    lobes.push_back({glm::normalize(d), rnd.Range(0.12f, 0.24f), rnd.Range(5.0f, 9.0f)});
  }
  const Vec3 hull = lobes[0].dir * -1.0f;  // the hull sits between lobes, on the far side
  auto radius = [lobes](const Vec3& d) {
    float r = 0.24f;
    // Each lobe adds most along its own direction and fades with the angle, faster for a higher
    // sharp. The max drops lobes facing away and keeps pow from a negative base with a fractional
    // exponent. Straight along a lobe of size 0.12, that lobe lifts the radius from 0.24 to 0.432;
    // one of size 0.2 would reach 0.56 and is cut to 0.5.
    for (const Lobe& l : lobes) r += l.size * std::pow(std::max(0.0f, glm::dot(d, l.dir)), l.sharp) * 1.6f;
    // A fine crinkle over the whole surface.
    r += 0.012f * std::sin(d.x * 23.0f) * std::sin(d.y * 19.0f) * std::sin(d.z * 21.0f);
    return std::min(r, 0.5f);
  };
  const Color cream(1.0f, 0.97f, 0.88f, 1.0f), butter(0.98f, 0.84f, 0.52f, 1.0f), brown(0.55f, 0.3f, 0.12f, 1.0f);
  auto colour = [=](const Vec3& d, float r) {
    // A radius of 0.30 gives an even mix; from 0.36 outward the colour is pure cream.
    Color c = Mix(butter, cream, (r - 0.24f) / 0.12f);  // deep creases are buttery, lumps white
    const float h = glm::dot(d, hull);
    // The brown patch starts about 26 degrees from the hull direction and is solid once h reaches
    // 0.97.
    if (h > 0.9f) c = Mix(c, brown, (h - 0.9f) / 0.07f);
    return c;
  };
  return Blob("popcorn_corn", 18, 28, radius, colour);
}

engine::MeshPtr PopcornShape::BuildKernel() {
  // A teardrop along y: round at the bottom, a blunt point at the top; flattened in z.
  auto radius = [](const Vec3& d) {
    const float y = d.y;
    // Only the upper half narrows: the radius falls from 0.5 at the equator to 0.36 at the top,
    // while the bottom stays round.
    const float bulge = 0.5f - 0.14f * std::max(0.0f, y) * std::max(0.0f, y);
    // Straight along z the factor is 0.75, so the radius there is 0.375 against 0.5 along x.
    const float flat = 1.0f - 0.25f * d.z * d.z;
    return bulge * flat;
  };
  const Color gold(0.98f, 0.72f, 0.22f, 1.0f), amber(0.85f, 0.48f, 0.12f, 1.0f), tip(1.0f, 0.93f, 0.72f, 1.0f);
  auto colour = [=](const Vec3& d, float) {
    // The blend runs from full amber at the bottom to full gold at the top, before the tip colour
    // covers the gold, completely from d.y = 0.95.
    Color c = Mix(gold, amber, 0.5f - 0.5f * d.y);
    if (d.y > 0.75f) c = Mix(c, tip, (d.y - 0.75f) / 0.2f);
    return c;
  };
  return Blob("popcorn_kernel", 10, 16, radius, colour);
}

}  // namespace Popcorn
