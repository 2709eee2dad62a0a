#include "toys/popcorn/PanShape.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderers.h"

namespace Popcorn {

ENGINE_REGISTER_COMPONENT(PanShape);

using engine::Vec2;
using engine::Vec3;

void PanShape::Visit(engine::FieldVisitor& v) {
  v.Field("radius", radius);
  v.Field("height", height);
  v.Field("flare", flare);
  v.Field("segments", segments);
}

std::vector<Vec2> PanShape::Profile(float r, float h, float flare) {
  constexpr float kWall = 0.07f;  // metal thickness
  std::vector<Vec2> p;
  p.push_back({0.0f, 0.0f});
  // The base curves up into the wall over a quarter circle of radius 0.25.
  constexpr float kBend = 0.25f;
  for (int i = 0; i <= 6; ++i) {
    const float a = float(M_PI) * 0.5f * float(i) / 6.0f;
    p.push_back({r - kBend + kBend * std::sin(a), kBend - kBend * std::cos(a)});
  }
  // The wall flares out to the rim.
  for (int i = 1; i <= 6; ++i) {
    const float t = float(i) / 6.0f;
    p.push_back({r + flare * t * t * 0.6f + flare * 0.4f * t, kBend + (h - kBend) * t});
  }
  // A rolled rim: half a circle over the top.
  const Vec2 top = p.back();
  for (int i = 1; i <= 6; ++i) {
    const float a = float(M_PI) * float(i) / 6.0f;
    p.push_back({top.x + kWall * 0.5f - kWall * 0.5f * std::cos(a), top.y + kWall * 0.5f * std::sin(a)});
  }
  // Down the outside and back under the base.
  const Vec2 rim = p.back();
  p.push_back({rim.x - flare * 0.05f, rim.y - 0.1f});
  p.push_back({r + kWall, kBend * 0.5f - kWall});
  p.push_back({r - kBend, -kWall});
  p.push_back({0.0f, -kWall});
  return p;
}

engine::MeshPtr PanShape::Lathe(const std::vector<Vec2>& profile, int segments) {
  segments = std::clamp(segments, 8, 256);
  std::vector<Vec3> pos, nrm;
  std::vector<uint32_t> idx;
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    const Vec2 a = profile[k], b = profile[k + 1];
    const Vec2 along = b - a;
    if (glm::length(along) < 1e-6f) continue;
    // The outline runs so that the pan's outside is on its left: (-dy, dx).
    const Vec2 n2 = glm::normalize(Vec2(-along.y, along.x));
    const uint32_t base = uint32_t(pos.size());
    for (int s = 0; s <= segments; ++s) {
      const float ang = 2.0f * float(M_PI) * float(s % segments) / float(segments);
      const float c = std::cos(ang), sn = std::sin(ang);
      pos.push_back({a.x * c, a.y, a.x * sn});
      pos.push_back({b.x * c, b.y, b.x * sn});
      const Vec3 n(n2.x * c, n2.y, n2.x * sn);
      nrm.push_back(n);
      nrm.push_back(n);
    }
    for (int s = 0; s < segments; ++s) {
      const uint32_t i0 = base + uint32_t(s) * 2;
      uint32_t tri[6] = {i0, i0 + 1, i0 + 3, i0, i0 + 3, i0 + 2};
      for (int t = 0; t < 6; t += 3) {
        const Vec3 e = glm::cross(pos[tri[t + 1]] - pos[tri[t]], pos[tri[t + 2]] - pos[tri[t]]);
        if (glm::length(e) > 1e-9f && glm::dot(e, nrm[tri[t]]) < 0.0f) std::swap(tri[t + 1], tri[t + 2]);
        idx.insert(idx.end(), {tri[t], tri[t + 1], tri[t + 2]});
      }
    }
  }
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "popcorn_pan";
  mesh->SetVertices(std::move(pos));
  mesh->SetNormals(std::move(nrm));
  mesh->SetIndices(std::move(idx));
  mesh->RecalculateBounds();
  return mesh;
}

void PanShape::Awake() {
  const std::vector<Vec2> profile = Profile(radius, height, flare);
  engine::MeshPtr mesh = Lathe(profile, segments);
  if (auto* filter = gameObject()->GetComponent<engine::MeshFilter>()) filter->SetMesh(mesh);
  if (auto* collider = gameObject()->GetComponent<engine::MeshCollider>())
    collider->SetMesh(mesh->vertices(), mesh->indices());

  // The solid base: a 32-sided disc 0.6 deep under the base's top.
  std::vector<Vec3> disc;
  for (int i = 0; i < 32; ++i) {
    const float a = 2.0f * float(M_PI) * float(i) / 32.0f;
    const float rr = radius - 0.1f;
    disc.push_back({rr * std::cos(a), 0.0f, rr * std::sin(a)});
    disc.push_back({rr * std::cos(a), -0.6f, rr * std::sin(a)});
  }
  std::vector<uint32_t> discIdx;  // a hull needs only the points; one triangle keeps the mesh valid
  for (uint32_t i = 0; i + 2 < uint32_t(disc.size()); ++i) discIdx.insert(discIdx.end(), {0, i + 1, i + 2});
  engine::GameObject* base = world().CreateObject("PanBase", gameObject());
  base->SetActive(false);  // joins physics once its shape is set
  base->SetTag(gameObject()->tag());
  auto* hull = base->AddComponent<engine::MeshCollider>();
  hull->SetConvex(true);
  hull->SetMesh(disc, discIdx);
  base->SetActive(true);
}

}  // namespace Popcorn
