#include "toys/slime/SlimeBlob.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderers.h"

namespace Slime {

ENGINE_REGISTER_COMPONENT(SlimeBlob);

void SlimeBlob::Visit(engine::FieldVisitor& v) {
  v.Field("radius", radius);
  v.Field("height", height);
  v.Field("base", base);
  v.Field("rings", rings);
  v.Field("segments", segments);
}

engine::MeshPtr SlimeBlob::Build(float radius, float height, float base, int rings, int segments) {
  radius = std::isfinite(radius) ? std::clamp(radius, 0.1f, 100.0f) : 8.0f;
  height = std::isfinite(height) ? std::clamp(height, 0.05f, radius) : radius * 0.45f;
  base = std::isfinite(base) ? std::clamp(base, 0.0f, height) : 0.0f;
  rings = std::clamp(rings, 4, 256);
  segments = std::clamp(segments, 8, 512);
  engine::MeshPtr mesh = engine::Mesh::Sphere(1.0f, segments, rings);
  std::vector<engine::Vec3> v = mesh->vertices();
  std::vector<engine::Vec2> uv(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    // The sphere turned a quarter about z: its poles (where thin triangles meet) end up
    // at the left and right rims instead of the middle of the top, where fingers press.
    const engine::Vec3 p(v[i].y, -v[i].x, v[i].z);
    // Top: a fuller dome (|y|^0.75); underside: a shallow rim curling onto the table.
    const float y = p.y >= 0.0f ? (height - base) * std::pow(p.y, 0.75f) : base * -std::pow(-p.y, 0.35f);
    // The sides bulge a little below the middle, like a puddle that sagged.
    const float bulge = 1.0f + 0.06f * std::exp(-std::pow((p.y + 0.15f) * 3.0f, 2.0f));
    v[i] = engine::Vec3(p.x * radius * bulge, y, p.z * radius * bulge);
    uv[i] = engine::Vec2(v[i].x / (2.0f * radius) + 0.5f, v[i].z / (2.0f * radius) + 0.5f);
  }
  mesh->SetVertices(std::move(v));
  mesh->SetUV(std::move(uv));
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  mesh->name = "slime_blob";
  return mesh;
}

void SlimeBlob::Awake() {
  engine::MeshPtr mesh = Build(radius, height, base, rings, segments);
  auto* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
  filter->SetMesh(mesh);
  if (auto* collider = gameObject()->GetComponent<engine::MeshCollider>())
    collider->SetMesh(mesh->vertices(), mesh->indices());
  else
    engine::LogWarning("Slime::SlimeBlob '", gameObject()->Path(), "': no MeshCollider; presses find nothing to dent");
}

}  // namespace Slime
