// Renderer components: materials (shared / instance), meshes, sprites, lines.
#include "engine/render/Renderers.h"

#include <algorithm>
#include <array>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderRegistry.h"

namespace engine {

// Keeps what a draw pass asks of each renderer: a slot in its world's RenderRegistry, a material
// (the instance if there is one, else the shared one) and a world-space box. Enabling takes a
// slot; disabling or destroying leaves a null there, and CompactRenderers later closes the gaps.
// The Visit methods run fields through a FieldVisitor and reload a mesh, sprite or material when
// its asset id changed, so setters that swap a material or sprite update the asset record too.
// Line edits also bump version counters, from which a reader can tell appended points from other
// changes.
ENGINE_REGISTER_COMPONENT(MeshFilter);
ENGINE_REGISTER_COMPONENT(MeshRenderer);
ENGINE_REGISTER_COMPONENT(SpriteRenderer);
ENGINE_REGISTER_COMPONENT(LineRenderer);

namespace {
// An id is a position in a list that starts with a null entry, so 0 means no mesh, the first mesh
// found gets 1 and the next 2. A mesh already listed gets its old id back, and entries are not
// removed, so ids stay valid.
struct MeshAssetRegistration {
  MeshAssetRegistration() {
    RegisterAssetKind(AssetKind::Mesh, AssetResolver{[](std::string_view n) -> uint32_t {
                                                       static std::vector<MeshPtr> ids{nullptr};
                                                       MeshPtr m = Mesh::Builtin(n);
                                                       if (!m) return 0;
                                                       for (size_t i = 1; i < ids.size(); ++i)
                                                         if (ids[i] == m) return uint32_t(i);
                                                       ids.push_back(m);
                                                       return uint32_t(ids.size() - 1);
                                                     },
                                                     {}});
  }
} const gRegisterMeshes;

// The position is the layer's depth, back to front. SortingLayerIndex returns 1 for unknown names,
// so "Default" must stay second.
constexpr std::array<std::string_view, 4> kSortingLayers = {"Background", "Default", "Foreground", "Front"};

// Absolute values make the new box enclose the turned one and keep extents positive under
// mirroring. Half sizes (1, 1, 0) turned 45 degrees about z give 0.707 + 0.707 = 1.414 in x and y.
// The matrix must be affine, since w is dropped.
Bounds TransformBounds(const Bounds& b, const Mat4& m) {
  Vec3 c = Vec3(m * Vec4(b.center, 1.0f));
  Vec3 e(0.0f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * b.extents[j];
  return Bounds{c, e};
}
}  // namespace

int SortingLayerIndex(std::string_view name) {
  for (size_t i = 0; i < kSortingLayers.size(); ++i)
    if (kSortingLayers[i] == name) return int(i);
  static std::string lastWarned;
  if (lastWarned != name) {
    lastWarned = std::string(name);
    LogWarning("unknown sorting layer \"", name, "\"; drawn as \"Default\"");
  }
  return 1;
}

// --- Renderer ---
void Renderer::SetSharedMaterial(MaterialPtr m) {
  shared_ = std::move(m);
  // Visit compares this id to detect a new material, so it has to follow the pointer.
  materialAsset_.id = MaterialIdOf(shared_);
  materialAsset_.name = shared_ ? shared_->name : std::string();
  instance_.reset();
}

MaterialPtr Renderer::material() {
  if (!instance_) {
    instance_ = shared_ ? shared_->Clone()
                        : Material::Create(TypeName() == "MeshRenderer" ? ShaderKind::Lit : ShaderKind::Sprite);
    if (shared_) instance_->name = shared_->name + " (Instance)";
  }
  return instance_;
}

// The shared material stays as it was. Passing null therefore returns drawing to it, and the next
// material() call makes a new copy.
void Renderer::SetMaterial(MaterialPtr m) { instance_ = std::move(m); }

void Renderer::Visit(FieldVisitor& v) {
  uint32_t before = materialAsset_.id;
  v.Field("material", materialAsset_);
  // A visitor that leaves the id alone keeps the renderer's own copy; a new id drops it, or it
  // would hide the newly loaded shared material.
  if (materialAsset_.id != before) {
    shared_ = MaterialById(materialAsset_.id);
    instance_.reset();
  }
  v.Field("sortingLayerName", sortingLayerName);
  v.Field("sortingOrder", sortingOrder);
}

void Renderer::OnEnable() { RenderRegistry::Of(&world()).AddRenderer(this); }
void Renderer::OnDisable() { RenderRegistry::Of(&world()).RemoveRenderer(this); }
void Renderer::OnDestroy() { RenderRegistry::Of(&world()).RemoveRenderer(this); }

void RenderRegistry::AddRenderer(Renderer* r) {
  // The slot is trusted only if the list still holds this renderer there, so enabling twice adds
  // no second entry.
  if (r->registrySlot_ < renderers.size() && renderers[r->registrySlot_] == r) return;
  r->registrySlot_ = renderers.size();
  renderers.push_back(r);
}

void RenderRegistry::RemoveRenderer(Renderer* r) {
  if (r->registrySlot_ < renderers.size() && renderers[r->registrySlot_] == r) {
    // Nulling rather than erasing keeps every other renderer's slot right, so anyone walking the
    // list before compaction must skip nulls.
    renderers[r->registrySlot_] = nullptr;
    rendererGaps = true;
  }
  r->registrySlot_ = SIZE_MAX;
}

void RenderRegistry::CompactRenderers() {
  if (!rendererGaps) return;
  size_t n = 0;
  for (Renderer* r : renderers)
    if (r) {
      // For [A, null, C], C moves to place 1 and its slot goes from 2 to 1. Without that update a
      // later removal would not find it. Writes never overtake reads, so packing in place loses
      // nothing.
      r->registrySlot_ = n;
      renderers[n++] = r;
    }
  renderers.resize(n);
  rendererGaps = false;
}

void Renderer::Dump(DumpSink& out) const {
  if (const MaterialPtr& m = drawMaterial()) {
    Color c = m->color();
    // Channels are written on a 0 to 255 scale without clamping: 0.5 gives 128, and 2.0 gives 510.
    out.Set("color", std::vector<double>{std::round(c.r * 255.0), std::round(c.g * 255.0), std::round(c.b * 255.0),
                                         std::round(c.a * 255.0)});
  }
}

// --- MeshFilter / MeshRenderer ---
void MeshFilter::Visit(FieldVisitor& v) {
  uint32_t before = meshAsset_.id;
  v.Field("mesh", meshAsset_);
  // The mesh is looked up by name; the id serves to notice a change.
  if (meshAsset_.id != before && meshAsset_.id) mesh_ = Mesh::Builtin(meshAsset_.name);
}

void MeshRenderer::Awake() {
  // Each bare MeshRenderer gets its own Lit material, whereas bare sprites and lines share one
  // default per type.
  if (!shared_ && !instance_) shared_ = Material::Create(ShaderKind::Lit);
}

MeshPtr MeshRenderer::mesh() const {
  if (!filter_ || filter_->gameObject() != gameObject()) filter_ = gameObject()->GetComponent<MeshFilter>();
  return filter_ ? filter_->mesh() : nullptr;
}

Bounds MeshRenderer::worldBounds() const {
  MeshPtr m = mesh();
  if (!m) return Bounds{transform().position(), Vec3(0.0f)};
  return TransformBounds(m->bounds(), transform().localToWorld());
}

// --- SpriteRenderer ---
static MaterialPtr DefaultSpriteMaterial() {
  static MaterialPtr m = [] {
    auto mat = Material::Create(ShaderKind::Sprite);
    mat->name = "Sprites-Default";
    return mat;
  }();
  return m;
}

void SpriteRenderer::Awake() {
  if (!shared_ && !instance_) shared_ = DefaultSpriteMaterial();
}

const Sprite* SpriteRenderer::sprite() const { return sprite_.get(); }
SpritePtr SpriteRenderer::spriteShared() const { return sprite_; }
void SpriteRenderer::SetSprite(SpritePtr s) {
  sprite_ = std::move(s);
  spriteAsset_.name = sprite_ ? sprite_->name : std::string();
  spriteAsset_.id = 0;
  if (sprite_) {
    uint32_t named = sprite_->name.empty() ? 0 : FindSpriteIfLoaded(sprite_->name);
    // Two sprites may carry one name, so the id found by name is used only if it leads to this
    // very sprite; otherwise the sprite is registered.
    spriteAsset_.id = named && SpriteSharedById(named) == sprite_ ? named : RegisterSprite(sprite_);
  }
}
void SpriteRenderer::SetSprite(uint32_t id) {
  sprite_ = SpriteSharedById(id);
  spriteAsset_.id = id;
  spriteAsset_.name = sprite_ ? sprite_->name : std::string();
}

void SpriteRenderer::Visit(FieldVisitor& v) {
  Renderer::Visit(v);
  uint32_t before = spriteAsset_.id;
  v.Field("sprite", spriteAsset_);
  if (spriteAsset_.id != before) sprite_ = SpriteSharedById(spriteAsset_.id);
  v.Field("color", color);
  v.Field("flipX", flipX);
  v.Field("flipY", flipY);
  v.EnumField("drawMode", drawMode, {"simple", "sliced"});
  v.Field("size", size);
}

Bounds SpriteRenderer::localBounds() const {
  if (!sprite_) return Bounds{};
  Vec2 sz = drawMode == int(SpriteDrawMode::Sliced) ? size : sprite_->worldSize();
  Vec2 piv = sprite_->pivot;
  // The pivot is a fraction of the size and lands on the local origin. Size (2, 1) with pivot
  // (0.5, 0) puts the lower corner at (-1, 0), the centre at (0, 0.5) and the half size at (1,
  // 0.5).
  Vec2 mn = -piv * sz;
  return Bounds{Vec3(mn + sz * 0.5f, 0.0f), Vec3(sz * 0.5f, 0.0f)};
}

Bounds SpriteRenderer::worldBounds() const { return TransformBounds(localBounds(), transform().localToWorld()); }

void SpriteRenderer::Dump(DumpSink& out) const {
  if (sprite_ && !sprite_->name.empty()) out.Set("sprite", sprite_->name);
  out.Set("color", std::vector<double>{std::round(color.r * 255.0), std::round(color.g * 255.0),
                                       std::round(color.b * 255.0), std::round(color.a * 255.0)});
}

// --- LineRenderer ---
void LineRenderer::Awake() {
  if (!shared_ && !instance_) {
    static MaterialPtr def = [] {
      auto m = Material::Create(ShaderKind::Line);
      m->name = "Lines-Default";
      return m;
    }();
    shared_ = def;
  }
}

void LineRenderer::SetPositionCount(int n) {
  // Added points repeat the last one, so [a, b] grown to 4 becomes [a, b, b, b]; an empty line is
  // filled with the origin, and a negative count empties it.
  positions_.resize(size_t(std::max(n, 0)), positions_.empty() ? Vec3(0.0f) : positions_.back());
  ++version_;
  ++shapeVersion_;
}
void LineRenderer::SetPosition(int i, const Vec3& p) {
  if (i < 0 || size_t(i) >= positions_.size()) {
    LogWarning("LineRenderer.SetPosition: index ", i, " out of range (", positions_.size(), " points)");
    return;
  }
  positions_[size_t(i)] = p;
  ++version_;
  ++shapeVersion_;
}
Vec3 LineRenderer::GetPosition(int i) const {
  return i >= 0 && size_t(i) < positions_.size() ? positions_[size_t(i)] : Vec3(0.0f);
}
void LineRenderer::SetPositions(const std::vector<Vec3>& p) {
  positions_ = p;
  ++version_;
  ++shapeVersion_;
}

void LineRenderer::AddPosition(const Vec3& p) {
  positions_.push_back(p);
  // shapeVersion_ stays put: a newer version_ with the same shapeVersion_ means points were only
  // added at the end.
  ++version_;
}

Bounds LineRenderer::worldBounds() const {
  if (positions_.empty()) return Bounds{transform().position(), Vec3(0.0f)};
  // Starting at the first point, not the origin, keeps the box from stretching to a place the line
  // never visits.
  Bounds b{useWorldSpace ? positions_[0] : transform().TransformPoint(positions_[0]), Vec3(0.0f)};
  for (const Vec3& p : positions_) b.Encapsulate(useWorldSpace ? p : transform().TransformPoint(p));
  // Half the wider end is added on every axis: widths 0.1 and 0.4 add 0.2. It is not scaled by the
  // transform.
  float w = std::max(startWidth, endWidth) * 0.5f;
  b.extents += Vec3(w);
  return b;
}

void LineRenderer::Visit(FieldVisitor& v) {
  Renderer::Visit(v);
  v.Field("positions", positions_);
  v.Field("useWorldSpace", useWorldSpace);
  v.Field("loop", loop);
  v.Field("startWidth", startWidth);
  v.Field("endWidth", endWidth);
  v.Field("startColor", startColor);
  v.Field("endColor", endColor);
  v.Field("numCornerVertices", numCornerVertices);
  v.Field("numCapVertices", numCapVertices);
  // The visitor may have rewritten the points without the setters, so both counters move even if
  // it only read them.
  ++version_;
  ++shapeVersion_;
}

}  // namespace engine
