/*
 * Grows a block of grass tufts once, in Awake, and hands its patches to the mower. TuftMesh builds
 * the three tuft shapes up front; Awake then walks patches and cells, giving each cell a child
 * object with one of those meshes, a trigger box and a place in its patch's GrassChildHandler.
 * Random numbers come from FieldRng with fixed seeds, so the order of draws is part of the layout:
 * one more draw would shift the later tufts.
 */
#include "toys/grass_mowing/GrassField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "toys/grass_mowing/GrassChildHandler.h"
#include "toys/grass_mowing/harvest.h"

ENGINE_REGISTER_COMPONENT(GrassField);

namespace {

// A small generator of its own, so the field looks the same on every visit.
struct FieldRng {
  // The state must not be 0: the shifts would keep it at 0 and Next would return 0 for good.
  uint32_t s;
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // Keeps 24 bits, which a float holds exactly, so the result is at least 0 and below 1.
    return float(s & 0xFFFFFF) / float(0x1000000);
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

}  // namespace

void GrassField::Visit(engine::FieldVisitor& v) {
  v.Field("mower", mower);
  v.Field("material", material);
  v.Field("patchesX", patchesX);
  v.Field("patchesZ", patchesZ);
  v.Field("bladesX", bladesX);
  v.Field("bladesZ", bladesZ);
  v.Field("spacing", spacing);
  v.Field("height", height);
  v.Field("colliderSize", colliderSize);
  v.Field("seed", seed);
}

engine::MeshPtr GrassField::TuftMesh(int variant, float height) {
  using engine::Vec3;
  static const engine::Color kRoot[kVariants] = {
      {0.10f, 0.27f, 0.07f, 1}, {0.12f, 0.30f, 0.06f, 1}, {0.09f, 0.25f, 0.09f, 1}};
  static const engine::Color kTip[kVariants] = {
      {0.52f, 0.78f, 0.27f, 1}, {0.62f, 0.82f, 0.30f, 1}, {0.44f, 0.72f, 0.30f, 1}};
  std::vector<Vec3> pos, nrm;
  std::vector<engine::Color> col;
  std::vector<uint32_t> idx;
  const int blades = 5 + variant;
  FieldRng rng{uint32_t(0x9E37u + 7919u * uint32_t(variant))};
  for (int b = 0; b < blades; ++b) {
    // Each blade has its own slice of the circle and strays at most 0.6 of a slice into it, so
    // blades keep their order round the tuft.
    const float a = (float(b) + rng.Range(0.0f, 0.6f)) / float(blades) * 2.0f * engine::kPi;
    const Vec3 out(std::cos(a), 0.0f, std::sin(a)), side(-out.z, 0.0f, out.x);
    const float h = height * rng.Range(0.65f, 1.05f), lean = rng.Range(0.15f, 0.35f) + 0.05f * float(variant);
    const float w = rng.Range(0.028f, 0.04f);
    const Vec3 root = out * rng.Range(0.0f, 0.05f);
    const uint32_t base = uint32_t(pos.size());
    constexpr int kSegments = 3;
    for (int s = 0; s <= kSegments; ++s) {
      const float t = float(s) / float(kSegments);
      // The t * t lets the blade leave the ground upright and bend outward toward the tip, where
      // the shift reaches lean * h.
      const Vec3 c = root + out * (lean * h * t * t) + Vec3(0.0f, h * t, 0.0f);
      const float half = w * (1.0f - t) + 0.002f;
      const Vec3 n = glm::normalize(Vec3(0, 1, 0) * 0.6f + out * 0.4f);
      const engine::Color k = glm::mix(kRoot[variant], kTip[variant], std::pow(t, 0.8f));
      pos.push_back(c - side * half);
      pos.push_back(c + side * half);
      nrm.push_back(n);
      nrm.push_back(n);
      col.push_back(k);
      col.push_back(k);
    }
    for (uint32_t s = 0; s < kSegments; ++s) {
      const uint32_t i = base + 2 * s;
      // Four rows of two vertices make three quads; with base 0 the first is the triangles 0, 2, 1
      // and 1, 2, 3.
      idx.insert(idx.end(), {i, i + 2, i + 1, i + 1, i + 2, i + 3});
    }
  }
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "grass_tuft_" + std::to_string(variant);
  mesh->SetVertices(std::move(pos));
  mesh->SetNormals(std::move(nrm));
  mesh->SetColors(std::move(col));
  mesh->SetIndices(std::move(idx));
  mesh->RecalculateBounds();
  return mesh;
}

void GrassField::Awake() {
  // Without a material the tufts and their triggers are still created, so the patches reach the
  // mower all the same.
  engine::MaterialPtr mat = material.id ? engine::MaterialById(material.id) : nullptr;
  if (!mat)
    engine::LogError("GrassField '", gameObject()->Path(), "': field 'material' is missing; the grass is not drawn");
  const int px = std::clamp(patchesX, 0, 64), pz = std::clamp(patchesZ, 0, 64);
  const int bx = std::clamp(bladesX, 0, 64), bz = std::clamp(bladesZ, 0, 64);
  engine::MeshPtr meshes[kVariants];
  for (int v = 0; v < kVariants; ++v) meshes[v] = TuftMesh(v, height);
  // Unsigned arithmetic wraps, and the + 1 starts seed 0 from state 1 instead of 0.
  FieldRng rng{uint32_t(seed) * 2654435761u + 1u};
  const float width = float(px * bx) * spacing, depth = float(pz * bz) * spacing;
  harvest* h = mower.get();
  for (int iz = 0; iz < pz; ++iz)
    for (int ix = 0; ix < px; ++ix) {
      engine::GameObject* patch = world().CreateObject("Patch_" + std::to_string(iz * px + ix), gameObject());
      auto* handler = patch->AddComponent<GrassChildHandler>();
      handler->grassChildren.reserve(size_t(bx * bz));
      for (int z = 0; z < bz; ++z)
        for (int x = 0; x < bx; ++x) {
          engine::GameObject* blade = world().CreateObject("Blade", patch);
          blade->SetTag("Finish");
          // Cells are counted across the whole field, so the patches get no offset of their own.
          // The default 54 columns at 0.22 are 11.88 wide, and the first tuft, before jitter,
          // stands at 0.11 - 5.94 = -5.83.
          const float fx = (float(ix * bx + x) + 0.5f + rng.Range(-0.35f, 0.35f)) * spacing - width * 0.5f;
          const float fz = (float(iz * bz + z) + 0.5f + rng.Range(-0.35f, 0.35f)) * spacing - depth * 0.5f;
          blade->transform().SetLocalPosition(engine::Vec3(fx, 0.0f, fz));
          blade->transform().SetLocalEulerAngles(engine::Vec3(0.0f, rng.Range(0.0f, 360.0f), 0.0f));
          const float s = rng.Range(0.8f, 1.25f);
          blade->transform().SetLocalScale(engine::Vec3(s, s * rng.Range(0.85f, 1.2f), s));
          // Next stays below 1, so the index is 0, 1 or 2.
          blade->AddComponent<engine::MeshFilter>()->SetMesh(meshes[int(rng.Next() * kVariants) % kVariants]);
          auto* r = blade->AddComponent<engine::MeshRenderer>();
          if (mat) r->SetSharedMaterial(mat);
          auto* c = blade->AddComponent<engine::BoxCollider>();
          c->SetIsTrigger(true);
          c->SetSize(colliderSize);
          // Raises the box by half its height so that it stands on the ground: a height of 0.5
          // spans 0 to 0.5.
          c->SetCenter(engine::Vec3(0.0f, colliderSize.y * 0.5f, 0.0f));
          handler->grassChildren.emplace_back(blade);
        }
      if (h) h->grasses.emplace_back(patch);
    }
}
