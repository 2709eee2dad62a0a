/*
 * Builds the flat mesh a fish is drawn on and shares it through a cache local to Strip. Awake
 * repairs the scene fields first, because Strip divides by the row count, then gives the mesh to
 * the object's MeshFilter, adding one if needed. LateUpdate works apart from the mesh and only
 * places bodies that have an offset.
 */
#include "toys/fish_pond/FishBody.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/Renderers.h"

ENGINE_REGISTER_COMPONENT(FishBody);

void FishBody::Visit(engine::FieldVisitor& v) {
  v.Field("width", width);
  v.Field("segments", segments);
  v.Field("worldOffset", worldOffset);
}

engine::MeshPtr FishBody::Strip(float width, int segments) {
  struct Cached {
    float width;
    int segments;
    // Weak, so the cache keeps no mesh alive: once the last user lets go, lock() fails and Strip
    // builds a new one.
    std::weak_ptr<engine::Mesh> mesh;
  };
  static std::vector<Cached> cache;
  for (const Cached& c : cache)
    if (c.width == width && c.segments == segments)
      if (engine::MeshPtr m = c.mesh.lock()) return m;
  auto m = std::make_shared<engine::Mesh>();
  m->name = "fish_strip";
  std::vector<engine::Vec3> pos;
  std::vector<engine::Vec2> uv;
  std::vector<engine::Vec3> nrm;
  std::vector<uint32_t> idx;
  for (int row = 0; row <= segments; ++row) {
    const float t = float(row) / float(segments);
    for (int side = 0; side < 2; ++side) {
      pos.emplace_back((float(side) - 0.5f) * width, t - 0.5f, 0.0f);
      uv.emplace_back(float(side), t);
      nrm.emplace_back(0.0f, 0.0f, -1.0f);
    }
  }
  // Row r owns vertices 2r and 2r + 1, and each quad joins its pair to the next: row 1 gives 2, 4,
  // 3 and 3, 4, 5.
  for (int row = 0; row < segments; ++row) {
    const uint32_t a = uint32_t(row * 2);
    idx.insert(idx.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
  }
  m->SetVertices(std::move(pos));
  m->SetUV(std::move(uv));
  m->SetNormals(std::move(nrm));
  m->SetIndices(std::move(idx));
  m->RecalculateBounds();
  std::erase_if(cache, [](const Cached& c) { return c.mesh.expired(); });
  cache.push_back(Cached{width, segments, m});
  return m;
}

void FishBody::Awake() {
  // The negated test also catches NaN, which would never match a cache entry.
  if (!(width > 0.0f) || !std::isfinite(width)) {
    engine::LogError("FishBody '", gameObject()->Path(), "': width ", width, " is not positive; 0.5 is used");
    width = 0.5f;
  }
  if (segments < 1 || segments > 64) {
    engine::LogError("FishBody '", gameObject()->Path(), "': segments ", segments, " is not in 1..64; 12 is used");
    segments = 12;
  }
  engine::MeshFilter* filter = gameObject()->GetComponent<engine::MeshFilter>();
  if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
  filter->SetMesh(Strip(width, segments));
}

void FishBody::LateUpdate() {
  // Zero means no following: the body then keeps its local placement.
  if (worldOffset == engine::Vec3(0.0f)) return;
  engine::GameObject* parent = gameObject()->parent();
  if (!parent) return;
  transform().SetPosition(parent->transform().position() + worldOffset);
}
