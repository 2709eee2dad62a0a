/*
 * On waking, each die hands its MeshFilter one mesh that is built once and then shared. Build lays
 * a grid over every entry of the face table and pulls it onto a rounded box. PipsFacing reads the
 * same table, so the number it reports belongs to the atlas cell drawn on that side.
 */
#include "toys/dice/RoundedDie.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/Renderers.h"

ENGINE_REGISTER_COMPONENT(RoundedDie);

using engine::Vec2;
using engine::Vec3;

namespace {

// The atlas u runs along t1 and v along t2, so these two set which way up a face's picture lies.
struct Face {
  Vec3 normal, t1, t2;
  int pips;
};
// Opposite faces add up to 7.
constexpr Face kFaces[] = {
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 1},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 6},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 5},
    {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 3}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 4},
};

}  // namespace

void RoundedDie::Awake() {
  engine::MeshFilter* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!filter) {
    engine::LogWarning("RoundedDie '", gameObject()->Path(), "': no MeshFilter to give the die's mesh to");
    return;
  }
  filter->SetMesh(SharedMesh());
}

engine::MeshPtr RoundedDie::SharedMesh() {
  static std::mutex mutex;
  static engine::MeshPtr mesh;
  // The lock covers both the test and the build, so threads arriving together still get one mesh.
  std::lock_guard lock(mutex);
  if (!mesh) mesh = Build(kEdgeRadius, kSegments);
  return mesh;
}

// Only dot products are compared, so localUp must be in the die's own space but need not be unit
// length. A tie keeps the earlier entry of the table.
int RoundedDie::PipsFacing(const Vec3& localUp) {
  int best = 1;
  float most = -2.0f;
  for (const Face& f : kFaces) {
    const float d = glm::dot(f.normal, localUp);
    if (d > most) most = d, best = f.pips;
  }
  return best;
}

engine::MeshPtr RoundedDie::Build(float r, int n) {
  r = std::clamp(r, 0.0f, 0.49f);
  n = std::clamp(n, 1, 64);
  const float h = 0.5f - r;  // half size of the box the rounding is wrapped around
  std::vector<Vec3> pos, nrm;
  std::vector<Vec2> uv;
  std::vector<uint32_t> idx;
  for (const Face& f : kFaces) {
    const uint32_t base = uint32_t(pos.size());
    const int cell = f.pips - 1;
    // Five pips give cell 4: column 1, row 1, corner (1/3, 1/2).
    const Vec2 cellMin(float(cell % 3) / 3.0f, float(cell / 3) / 2.0f);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        // Cosine spacing: steps are finest at the rounded edges.
        const float s = 0.5f - 0.5f * std::cos(float(M_PI) * float(i) / float(n));
        const float t = 0.5f - 0.5f * std::cos(float(M_PI) * float(j) / float(n));
        const Vec3 p = f.normal * 0.5f + f.t1 * (s - 0.5f) + f.t2 * (t - 0.5f);
        // Over the flat part p and core differ only along the normal; near an edge d tilts. With r
        // = 0.14, p = (0.5, 0.5, 0) has core (0.36, 0.36, 0) and lands at about (0.459, 0.459, 0).
        const Vec3 core = glm::clamp(p, Vec3(-h), Vec3(h));
        Vec3 d = p - core;
        const float len = glm::length(d);
        // With r = 0 core equals p, and dividing by that zero length would give NaN normals.
        d = len > 1e-6f ? d / len : f.normal;
        pos.push_back(core + d * r);
        nrm.push_back(d);
        uv.push_back(cellMin + Vec2(s / 3.0f, t / 2.0f));
      }
    const uint32_t row = uint32_t(n + 1);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const uint32_t a = base + uint32_t(j) * row + uint32_t(i);
        uint32_t quad[6] = {a, a + row, a + row + 1, a, a + row + 1, a + 1};
        for (int k = 0; k < 6; k += 3) {
          // Front faces wind so that (b - a) x (c - a) points out of the die.
          const Vec3 e = glm::cross(pos[quad[k + 1]] - pos[quad[k]], pos[quad[k + 2]] - pos[quad[k]]);
          if (glm::dot(e, f.normal) < 0.0f) std::swap(quad[k + 1], quad[k + 2]);
          idx.insert(idx.end(), {quad[k], quad[k + 1], quad[k + 2]});
        }
      }
  }
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "rounded_die";
  mesh->SetVertices(std::move(pos));
  mesh->SetNormals(std::move(nrm));
  mesh->SetUV(std::move(uv));
  mesh->SetIndices(std::move(idx));
  mesh->RecalculateBounds();
  return mesh;
}
