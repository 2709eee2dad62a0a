/*
 * Awake checks the material and that the object has no renderer of its own, then Bake walks the
 * subtree through Collect, which gathers the vertices in root space and the renderers they came
 * from. Bake returns an equal mesh already baked in the same world, or else the new one. The part
 * renderers are switched off only once there is a mesh, so each early return leaves the model
 * drawn as before.
 */
#include "toys/grass_mowing/MergedParts.h"

#include <memory>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"

ENGINE_REGISTER_COMPONENT(MergedParts);

namespace {

using engine::Mat4;
using engine::Vec3;

Mat4 LocalMatrix(const engine::Transform& t) {
  return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(Mat4(1.0f), t.localScale());
}

// The merged mesh is drawn with one material and keeps only a colour per vertex, so a part that
// needs a texture, blending or another shader would lose its look and is left out.
bool Plain(const engine::MeshRenderer& r) {
  const engine::MaterialPtr& m = r.sharedMaterial();
  const engine::MeshPtr mesh = r.mesh();
  return m && mesh && !mesh->indices().empty() && m->blend == engine::BlendMode::Opaque && m->renderQueue < 2500 &&
         !m->mainTexture() && m->shader() == engine::ShaderKind::Lit;
}

struct Baking {
  std::vector<Vec3> pos, nrm;
  std::vector<engine::Color> col;
  std::vector<uint32_t> idx;
};

void Collect(engine::GameObject& g, const Mat4& toRoot, bool isRoot, Baking& out,
             std::vector<engine::MeshRenderer*>& parts) {
  // The root carries a MergedParts itself, so without isRoot the walk would end before it began.
  if (!isRoot && g.GetComponent<MergedParts>()) return;  // merged on its own
  if (auto* r = g.GetComponent<engine::MeshRenderer>(); r && r->enabled() && Plain(*r)) {
    const engine::MeshPtr mesh = r->mesh();
    const engine::Color tint = r->sharedMaterial()->color();
    // The inverse transpose keeps normals square to their surface under uneven scale: with scale
    // (2, 1, 1) the normal (1, 1, 0) turns into (0.5, 1, 0) before it is made unit length.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(toRoot)));
    // Each part's indices count from its own first vertex, so they are shifted by what is already
    // gathered: after a part of 24 vertices, index 0 of the next one becomes 24.
    const uint32_t base = uint32_t(out.pos.size());
    const auto& v = mesh->vertices();
    const auto& n = mesh->normals();
    const auto& c = mesh->colors();
    for (size_t i = 0; i < v.size(); ++i) {
      out.pos.push_back(Vec3(toRoot * engine::Vec4(v[i], 1.0f)));
      // A missing or near-zero normal becomes straight up, which keeps the normals as many as the
      // positions and avoids dividing by almost nothing.
      const Vec3 normal = i < n.size() ? normalMatrix * n[i] : Vec3(0.0f, 1.0f, 0.0f);
      const float len = glm::length(normal);
      out.nrm.push_back(len > 1e-6f ? normal / len : Vec3(0.0f, 1.0f, 0.0f));
      out.col.push_back(i < c.size() ? tint * c[i] : tint);
    }
    for (uint32_t i : mesh->indices()) out.idx.push_back(base + i);
    parts.push_back(r);
  }
  for (engine::GameObject* child : g.children())
    Collect(*child, toRoot * LocalMatrix(child->transform()), false, out, parts);
}

// The comparison is exact and depends on the order of the parts. Names are left out, so a shared
// mesh keeps the name of the first model that baked it.
bool SameMesh(const engine::Mesh& a, const engine::Mesh& b) {
  return a.vertices() == b.vertices() && a.normals() == b.normals() && a.colors() == b.colors() &&
         a.indices() == b.indices();
}

// Meshes baked so far in each world (while any model still draws them): equal models
// share one.
struct BakedMesh {
  const engine::World* world;
  std::weak_ptr<engine::Mesh> mesh;
};
std::vector<BakedMesh>& Baked() {
  static std::vector<BakedMesh> baked;
  return baked;
}

}  // namespace

void MergedParts::Visit(engine::FieldVisitor& v) { v.Field("material", material); }

engine::MeshPtr MergedParts::Bake(engine::GameObject& root, std::vector<engine::MeshRenderer*>& parts) {
  Baking b;
  // The identity leaves out the root's own transform, which is applied again when the mesh is
  // drawn on the root.
  Collect(root, Mat4(1.0f), true, b, parts);
  if (parts.empty()) return nullptr;
  auto mesh = std::make_shared<engine::Mesh>();
  mesh->name = "merged " + root.name();
  mesh->SetVertices(std::move(b.pos));
  mesh->SetNormals(std::move(b.nrm));
  mesh->SetColors(std::move(b.col));
  mesh->SetIndices(std::move(b.idx));
  mesh->RecalculateBounds();
  auto& baked = Baked();
  std::erase_if(baked, [](const BakedMesh& m) { return m.mesh.expired(); });
  for (const BakedMesh& m : baked)
    if (engine::MeshPtr other = m.mesh.lock(); other && m.world == &root.world() && SameMesh(*other, *mesh))
      return other;
  baked.push_back({&root.world(), mesh});
  return mesh;
}

void MergedParts::Awake() {
  engine::MaterialPtr mat = material.id ? engine::MaterialById(material.id) : nullptr;
  if (!mat) {
    engine::LogError("MergedParts '", gameObject()->Path(),
                     "': field 'material' is missing; the parts stay as they are");
    return;
  }
  if (gameObject()->GetComponent<engine::MeshRenderer>()) {
    engine::LogError("MergedParts '", gameObject()->Path(),
                     "': the object draws a mesh of its own; the parts stay as they are");
    return;
  }
  std::vector<engine::MeshRenderer*> parts;
  engine::MeshPtr mesh = Bake(*gameObject(), parts);
  if (!mesh) {
    engine::LogWarning("MergedParts '", gameObject()->Path(), "': no plain parts to merge");
    return;
  }
  for (engine::MeshRenderer* r : parts) r->SetEnabled(false);
  gameObject()->AddComponent<engine::MeshFilter>()->SetMesh(std::move(mesh));
  gameObject()->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(mat));
}
