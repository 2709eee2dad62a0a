// RenderSystem: builds the frame's draw list from the World's cameras and renderers,
// skips frames identical to the last one, and hands the list to the backend.
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/render/Backend.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/GpuRelease.h"
#include "engine/render/Hash.h"
#include "engine/render/UiAtlas.h"
#include "engine/render/LineGeometry.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Renderers.h"

namespace engine {

// --- GPU release queue ---
namespace {
struct ReleaseQueue {
  std::mutex mutex;
  std::vector<std::pair<uint32_t, uint32_t>> textures, meshes;  // owner, handle
};
ReleaseQueue& Releases() {
  // Never destroyed: textures held by other statics (the sprite table) are released
  // into it while the process exits.
  static ReleaseQueue* q = new ReleaseQueue;
  return *q;
}
}  // namespace
void ReleaseGpuTexture(uint32_t owner, uint32_t h) {
  std::lock_guard lock(Releases().mutex);
  Releases().textures.emplace_back(owner, h);
}
void ReleaseGpuMesh(uint32_t owner, uint32_t h) {
  std::lock_guard lock(Releases().mutex);
  Releases().meshes.emplace_back(owner, h);
}
void TakeGpuReleases(uint32_t owner, std::vector<uint32_t>& t, std::vector<uint32_t>& m) {
  std::lock_guard lock(Releases().mutex);
  t.clear();
  m.clear();
  for (auto& [o, h] : Releases().textures)
    if (o == owner) t.push_back(h);
  for (auto& [o, h] : Releases().meshes)
    if (o == owner) m.push_back(h);
  Releases().textures.clear();  // other owners' handles died with their backend
  Releases().meshes.clear();
}

// --- null backend ---
namespace {
class NullBackend final : public RenderBackend {
 public:
  bool hasGpu() const override { return false; }
  void Render(const FrameData& f, RenderStats& stats) override {
    // Counts what a GPU would be asked to do, so logic tests can check batching.
    stats.drawCalls = int(f.items.size()) + (f.overlay ? int(f.overlay->commands().size()) : 0);
    std::vector<uint32_t> t, m;
    TakeGpuReleases(0, t, m);
  }
  void Present() override {}
  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
    rgba.clear();
    w = h = 0;
    return false;
  }
};

const SystemRegistrar gRenderFactory{"render", 900, [](World& w, const AppConfig& c) -> std::unique_ptr<EngineSystem> {
                                       return RenderSystem::Create(w, c);
                                     }};
}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

// --- the draw-list builder ---
struct RenderSystem::Impl {
  FrameData frame;
  struct Opaque {
    uint64_t materialUid;
    const Mesh* meshKey;
    Renderer* renderer;
    Mesh* mesh;
    const Material* material;
    float depth;
  };
  struct Transparent {
    int layer;
    int order;
    float depth;
    uint32_t seq;
    Renderer* renderer;
  };
  std::vector<Opaque> opaque;
  std::vector<Transparent> transparent;
  std::vector<Camera*> cameras;
  std::vector<MaterialPtr> lineMaterials;  // one per blending of line materials, kept for the run
  LineStore lineStore;                     // lines kept from frame to frame
  uint64_t hash = 0;
  UiAtlas uiAtlas;  // the overlay's page of small pictures

  // Damage tracking: every drawn thing of a frame is a piece (a renderer's geometry, a
  // UI run of up to two triangles) with a content hash and its screen rectangle. Pieces
  // of this frame are matched in order against the last drawn frame's; the rectangles
  // of those without a partner are where the picture may differ. Anything that changes
  // every pixel (a camera, the light, the post-processing profile) is in wideHash.
  struct Piece {
    uint64_t hash;
    Vec4 rect;  // x0, y0, x1, y1 in pixels; empty when x1 <= x0
    // A line kept in the line store: its rectangle is found only when no equal piece of
    // the last frame lends its own (a long stroke is not walked every frame).
    const LineRenderer* line = nullptr;
    uint32_t pass = 0;
    // A sprite or UI piece's texture is in the hash by identity only: when its pixels
    // change, the piece is damaged only if it samples the changed texels (a new glyph in
    // the atlas leaves every other text alone).
    const Texture* tex = nullptr;
    uint32_t texVersion = 0;
    Vec4 uv{0.0f};  // u0, v0, u1, v1 the piece samples
  };
  std::vector<Piece> pieces, lastPieces;
  std::vector<std::pair<uint64_t, uint32_t>> lastByHash;  // (hash, index into lastPieces), sorted
  std::vector<uint8_t> lastMatched;
  uint64_t wideHash = 0, lastWideHash = 0;
  bool haveLast = false;
  struct MeshBox {
    const Mesh* mesh;
    Vec3 min, max;
  };
  std::vector<MeshBox> meshBoxes;  // this frame's vertex bounds per mesh
  const CameraPass* piecePass = nullptr;
  uint64_t MaterialHash(const Material& m) const;
  const MeshBox& BoxOf(const Mesh& mesh);
  Vec4 ProjectRect(const Vec3* points, size_t n, bool wholeView) const;
  void AddStreamPiece(const Material& m, const Texture* tex, uint32_t firstIndex);
  void AddMeshPiece(const Material& m, const Mesh& mesh, const Mat4& model);
  void AddLinePiece(const LineRenderer& lr, const Material& own, const Material& drawn, const Texture* tex);
  Vec4 LineRect(const Piece& p) const;
  void AddOverlayPieces(const OverlayBatch& ov);
  uint64_t WideHash() const;
  // The damaged rectangles against the last drawn frame (at most FrameData::kMaxDamage,
  // none when nothing shows a change); false = everything.
  bool Damage(Vec4* rects, int& count);

  void Build(World& world);
  void BuildPass(World& world, Camera& cam);
  void AddStream(const Material* m, const Texture* tex, uint32_t firstIndex);
  void AddRetained(const Material* m, const Texture* tex, uint32_t firstIndex, uint32_t count);
  void EmitSprite(SpriteRenderer& sr);
  void EmitLine(LineRenderer& lr, const Camera& cam);
  void EmitParticles(ParticleSystem& ps, const Camera& cam);
  uint64_t Hash() const;
};

static Vec3 Forward(const Camera& c) { return c.transform().forward(); }

void RenderSystem::Impl::AddStream(const Material* m, const Texture* tex, uint32_t firstIndex) {
  uint32_t count = uint32_t(frame.streamIndices.size()) - firstIndex;
  if (count == 0) return;
  AddStreamPiece(*m, tex, firstIndex);
  if (!frame.items.empty() && !frame.passes.empty()) {
    DrawItem& last = frame.items.back();
    uint32_t passStart = frame.passes.back().firstItem;
    if (frame.items.size() > passStart && !last.mesh && !last.retained && last.material == m && last.texture == tex &&
        last.firstIndex + last.indexCount == firstIndex) {
      last.indexCount += count;
      return;
    }
  }
  frame.items.push_back(DrawItem{m, nullptr, tex, 0, 0, firstIndex, count});
}

void RenderSystem::Impl::AddRetained(const Material* m, const Texture* tex, uint32_t firstIndex, uint32_t count) {
  // Neighbouring slots of the line store are one draw, like neighbours in the stream.
  if (!frame.items.empty() && !frame.passes.empty()) {
    DrawItem& last = frame.items.back();
    if (frame.items.size() > frame.passes.back().firstItem && !last.mesh && last.retained && last.material == m &&
        last.texture == tex && last.firstIndex + last.indexCount == firstIndex) {
      last.indexCount += count;
      return;
    }
  }
  frame.items.push_back(DrawItem{m, nullptr, tex, 0, 0, firstIndex, count, true});
}

static void PushQuad(FrameData& f, const Vec3 p[4], const Vec2 uv[4], uint32_t color) {
  uint32_t base = uint32_t(f.stream.size());
  for (int i = 0; i < 4; ++i) f.stream.push_back(StreamVertex{p[i], uv[i], color});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) f.streamIndices.push_back(base + i);
}

void RenderSystem::Impl::EmitSprite(SpriteRenderer& sr) {
  const Sprite* s = sr.sprite();
  if (!s || !s->texture) return;
  const MaterialPtr& mat = sr.drawMaterial();
  if (!mat) return;
  uint32_t first = uint32_t(frame.streamIndices.size());
  const Mat4& m = sr.transform().localToWorld();
  uint32_t col = PackRGBA8(sr.color);
  Vec4 uv = s->uvRect();
  if (sr.flipX) std::swap(uv.x, uv.z);
  if (sr.flipY) std::swap(uv.y, uv.w);
  Bounds lb = sr.localBounds();
  Vec2 mn(lb.min()), mx(lb.max());
  auto quad = [&](Vec2 a, Vec2 b, Vec4 t) {
    const Vec3 p[4] = {Vec3(m * Vec4(a.x, a.y, 0, 1)), Vec3(m * Vec4(b.x, a.y, 0, 1)), Vec3(m * Vec4(b.x, b.y, 0, 1)),
                       Vec3(m * Vec4(a.x, b.y, 0, 1))};
    const Vec2 u[4] = {{t.x, t.y}, {t.z, t.y}, {t.z, t.w}, {t.x, t.w}};
    PushQuad(frame, p, u, col);
  };
  if (sr.drawMode == int(SpriteDrawMode::Sliced) && s->sliced()) {
    float ppu = s->pixelsPerUnit;
    float l = s->border.x / ppu, b = s->border.y / ppu, r = s->border.z / ppu, t = s->border.w / ppu;
    float tw = float(s->texture->width()), th = float(s->texture->height());
    const float xs[4] = {mn.x, mn.x + l, mx.x - r, mx.x}, ys[4] = {mn.y, mn.y + b, mx.y - t, mx.y};
    const float us[4] = {uv.x, uv.x + s->border.x / tw, uv.z - s->border.z / tw, uv.z};
    const float vs[4] = {uv.y, uv.y + s->border.y / th, uv.w - s->border.w / th, uv.w};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
          quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j], us[i + 1], vs[j + 1]});
  } else {
    quad(mn, mx, uv);
  }
  AddStream(mat.get(), s->texture.get(), first);
}

void RenderSystem::Impl::EmitLine(LineRenderer& lr, const Camera& cam) {
  const MaterialPtr& mat = lr.drawMaterial();
  if (lr.positions().size() < 2 || !mat) return;
  uint32_t first = uint32_t(frame.streamIndices.size());
  if (mat->shader() != ShaderKind::Line) {
    AppendLineGeometry(lr, Forward(cam), Color(1.0f), LineVertexColor::Multiply, frame.stream, frame.streamIndices);
    AddStream(mat.get(), nullptr, first);
    return;
  }
  // Line materials differ in their tint only (each renderer may own a copy): the tint goes
  // into the vertex colours and every line with the same blending shares one draw.
  const LineVertexColor mode =
      mat->GetFloat("_TintOnly") > 0.5f ? LineVertexColor::TintOnly : LineVertexColor::Multiply;
  uint32_t keptFirst = 0, keptCount = 0;
  const bool kept = LineStore::Keeps(lr);
  if (kept) {
    if (!lineStore.Emit(lr, Forward(cam), mat->color(), mode, keptFirst, keptCount)) return;
  } else {
    AppendLineGeometry(lr, Forward(cam), mat->color(), mode, frame.stream, frame.streamIndices);
  }
  const Material* shared = nullptr;
  for (const MaterialPtr& m : lineMaterials)
    if (m->blend == mat->blend && m->renderQueue == mat->renderQueue && m->doubleSided == mat->doubleSided)
      shared = m.get();
  if (!shared) {
    MaterialPtr m = Material::Create(ShaderKind::Line);
    m->blend = mat->blend;
    m->renderQueue = mat->renderQueue;
    m->doubleSided = mat->doubleSided;
    m->name = "line (shared)";
    lineMaterials.push_back(m);
    shared = m.get();
  }
  TexturePtr tex = mat->mainTexture();
  if (kept) {
    AddRetained(shared, tex.get(), keptFirst, keptCount);
    AddLinePiece(lr, *mat, *shared, tex.get());
  } else
    AddStream(shared, tex.get(), first);
}

void RenderSystem::Impl::EmitParticles(ParticleSystem& ps, const Camera& cam) {
  const MaterialPtr& mat = ps.drawMaterial();
  if (ps.particleCount() == 0 || !mat) return;
  uint32_t first = uint32_t(frame.streamIndices.size());
  // Room for the system's whole pool at its first showing, so the stream does not grow
  // again, frame after frame, while the particle count ramps up.
  const size_t quads = size_t(std::max(ps.maxParticles, ps.particleCount()));
  if (frame.stream.capacity() < frame.stream.size() + 4 * quads) frame.stream.reserve(frame.stream.size() + 4 * quads);
  if (frame.streamIndices.capacity() < frame.streamIndices.size() + 6 * quads)
    frame.streamIndices.reserve(frame.streamIndices.size() + 6 * quads);
  Quat q = cam.transform().rotation();
  Vec3 right = q * Vec3(1, 0, 0), up = q * Vec3(0, 1, 0);
  const Transform& t = ps.transform();
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < ps.particleCount(); ++i) {
    const auto& p = ps.particles()[size_t(i)];
    Vec3 c = ps.worldSpace ? p.position : t.TransformPoint(p.position);
    float k = p.age / p.lifetime;
    float h = p.size * glm::mix(1.0f, ps.sizeOverLifeEnd, k) * 0.5f;
    const Vec3 corners[4] = {c - right * h - up * h, c + right * h - up * h, c + right * h + up * h,
                             c - right * h + up * h};
    PushQuad(frame, corners, uv, PackRGBA8(p.color));
  }
  AddStream(mat.get(), nullptr, first);
}

void RenderSystem::Impl::BuildPass(World& world, Camera& cam) {
  (void)world;
  CameraPass pass;
  pass.viewProjection = cam.viewProjectionMatrix();
  pass.position = cam.transform().position();
  pass.viewport = cam.pixelRect();
  pass.background = cam.backgroundColor;
  pass.clearFlags = cam.clearFlags;
  pass.firstItem = uint32_t(frame.items.size());
  frame.passes.push_back(pass);
  piecePass = &frame.passes.back();

  opaque.clear();
  transparent.clear();
  Vec3 camPos = pass.position, fwd = Forward(cam);
  uint32_t seq = 0;
  for (Renderer* r : RenderRegistry::Of(&world).renderers) {
    ++seq;
    if (!r || !r->isActiveAndEnabled()) continue;
    if (cam.cullingMask != -1 && !(cam.cullingMask & (1 << (r->gameObject()->layer() & 31)))) continue;
    const MaterialPtr& mat = r->drawMaterial();
    if (!mat) continue;
    float depth = glm::dot(r->transform().position() - camPos, fwd);
    auto* mr = r->TypeName() == MeshRenderer::kTypeName ? static_cast<MeshRenderer*>(r) : nullptr;
    if (mr && mat->renderQueue < 2500 && mat->blend == BlendMode::Opaque) {
      MeshPtr mesh = mr->mesh();
      if (!mesh || mesh->indices().empty()) continue;
      opaque.push_back(Opaque{mat->uid(), mesh.get(), r, mesh.get(), mat.get(), depth});
    } else {
      transparent.push_back(Transparent{mat->renderQueue * 8 + r->sortingLayer(), r->sortingOrder, depth, seq, r});
    }
  }
  // Opaque: group equal (material, mesh) into instanced draws.
  std::sort(opaque.begin(), opaque.end(), [](const Opaque& a, const Opaque& b) {
    if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
    if (a.materialUid != b.materialUid) return a.materialUid < b.materialUid;
    return a.meshKey < b.meshKey;
  });
  for (size_t i = 0; i < opaque.size();) {
    size_t j = i;
    uint32_t firstInstance = uint32_t(frame.instances.size());
    while (j < opaque.size() && opaque[j].materialUid == opaque[i].materialUid &&
           opaque[j].meshKey == opaque[i].meshKey) {
      frame.instances.push_back(opaque[j].renderer->transform().localToWorld());
      AddMeshPiece(*opaque[j].material, *opaque[j].mesh, frame.instances.back());
      ++j;
    }
    frame.items.push_back(DrawItem{opaque[i].material, opaque[i].mesh, nullptr, firstInstance, uint32_t(j - i), 0, 0});
    i = j;
  }
  // Transparent: render queue, sorting layer, order, then far to near, then creation order.
  std::sort(transparent.begin(), transparent.end(), [](const Transparent& a, const Transparent& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.seq < b.seq;
  });
  for (const Transparent& t : transparent) {
    Renderer* r = t.renderer;
    std::string_view type = r->TypeName();
    if (type == SpriteRenderer::kTypeName)
      EmitSprite(*static_cast<SpriteRenderer*>(r));
    else if (type == LineRenderer::kTypeName)
      EmitLine(*static_cast<LineRenderer*>(r), cam);
    else if (type == ParticleSystem::kTypeName)
      EmitParticles(*static_cast<ParticleSystem*>(r), cam);
    else if (type == MeshRenderer::kTypeName) {
      MeshPtr mesh = static_cast<MeshRenderer*>(r)->mesh();
      if (!mesh || mesh->indices().empty()) continue;
      const Material* mat = r->drawMaterial().get();
      uint32_t firstInstance = uint32_t(frame.instances.size());
      frame.instances.push_back(r->transform().localToWorld());
      AddMeshPiece(*mat, *mesh, frame.instances.back());
      // Neighbours in the sorted order with the same mesh and material (a shoal of fish of
      // one colour) are one instanced draw, drawn in the same order.
      if (frame.items.size() > frame.passes.back().firstItem) {
        DrawItem& last = frame.items.back();
        if (last.mesh == mesh.get() && last.material == mat &&
            last.firstInstance + last.instanceCount == firstInstance) {
          ++last.instanceCount;
          continue;
        }
      }
      frame.items.push_back(DrawItem{mat, mesh.get(), nullptr, firstInstance, 1, 0, 0});
    }
  }
  frame.passes.back().itemCount = uint32_t(frame.items.size()) - frame.passes.back().firstItem;
}

void RenderSystem::Impl::Build(World& world) {
  pieces.clear();
  meshBoxes.clear();
  frame.passes.clear();
  frame.items.clear();
  frame.instances.clear();
  frame.stream.clear();
  frame.streamIndices.clear();
  frame.width = world.screen().width;
  frame.height = world.screen().height;
  frame.time = float(world.time().time);
  RenderRegistry& reg = RenderRegistry::Of(&world);
  reg.CompactRenderers();
  cameras.clear();
  for (Camera* c : reg.cameras)
    if (c->isActiveAndEnabled()) cameras.push_back(c);
  // A stable insertion sort: a handful of cameras, and std::stable_sort would ask for a
  // temporary buffer every frame.
  for (size_t i = 1; i < cameras.size(); ++i)
    for (size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j) std::swap(cameras[j], cameras[j - 1]);
  lineStore.BeginFrame();
  for (Camera* c : cameras) BuildPass(world, *c);
  lineStore.EndFrame();
  frame.retained = lineStore.stream().vertices.empty() ? nullptr : &lineStore.stream();

  frame.lightColor = Color(0.0f);
  frame.ambient = Color(0.45f, 0.45f, 0.5f, 1.0f);
  for (Light* l : reg.lights)
    if (l->isActiveAndEnabled()) {
      frame.lightDirection = l->transform().forward();
      frame.lightColor = l->color * l->intensity;
      frame.ambient = l->ambientColor;
      break;
    }
  const PostProcessVolume* best = nullptr;
  for (PostProcessVolume* v : reg.volumes)
    if (v->isActiveAndEnabled() && v->weight > 0.0f && (!best || v->priority > best->priority)) best = v;
  frame.post =
      best && (best->profile.bloom.enabled || best->profile.colorGrading.enabled || best->profile.vignette.enabled);
  if (frame.post) frame.profile = best->profile;
}

static uint64_t ProfileHash(const PostProcessProfile& p) {
  Hasher h;
  h.Value(p.bloom.enabled);
  h.Value(p.bloom.intensity);
  h.Value(p.bloom.threshold);
  h.Value(p.bloom.scatter);
  h.Value(p.bloom.tint);
  h.Value(p.colorGrading.enabled);
  h.Value(p.colorGrading.postExposure);
  h.Value(p.colorGrading.contrast);
  h.Value(p.colorGrading.saturation);
  h.Value(p.colorGrading.hueShift);
  h.Value(p.colorGrading.temperature);
  h.Value(p.colorGrading.colorFilter);
  h.Value(p.vignette.enabled);
  h.Value(p.vignette.intensity);
  h.Value(p.vignette.smoothness);
  h.Value(p.vignette.center);
  h.Value(p.vignette.color);
  return h.value();
}

// What of a texture besides its pixels decides how a piece using it looks.
static void HashTextureLook(Hasher& h, const Texture* t) {
  h.Value(t);
  if (!t) return;
  h.Value(t->width());
  h.Value(t->height());
  h.Value(t->format());
  h.Value(t->filter);
  h.Value(t->wrap);
}

// Whether texels the uv rectangle samples (with a texel round it for filtering) have
// changed since the texture was last uploaded; a piece drawn in the last frame had its
// texture uploaded then, so this is what changed since that frame.
static bool SampledTexelsChanged(const Texture& t, const Vec4& uv) {
  if (t.gpuSizeChanged || !t.hasDirtyRows()) return true;                     // nothing tells where: all of it
  if (uv.x < 0.0f || uv.y < 0.0f || uv.z > 1.0f || uv.w > 1.0f) return true;  // wraps round
  const float w = float(t.width()), h = float(t.height());
  const int x0 = int(std::floor(uv.x * w)) - 1, x1 = int(std::ceil(uv.z * w)) + 1;
  const int y0 = int(std::floor(uv.y * h)) - 1, y1 = int(std::ceil(uv.w * h)) + 1;
  return x0 <= t.dirtyXMax() && t.dirtyXMin() <= x1 && y0 <= t.dirtyMax() && t.dirtyMin() <= y1;
}

// A material whose shader moves with the clock needs every frame.
static bool MovesWithClock(const Material& m) {
  return m.GetFloat("_BendAmplitude") != 0.0f || m.GetFloat("_Sway") > 0.0f ||
         (m.shader() == ShaderKind::Water && m.GetFloat("_CausticStrength") > 0.0f);
}

uint64_t RenderSystem::Impl::MaterialHash(const Material& m) const {
  Hasher h;
  h.Value(m.uid());
  h.Value(m.version());
  for (const auto& prop : m.properties())
    if (prop.texture) {
      h.Value(prop.texture.get());
      h.Value(prop.texture->version());
    }
  if (MovesWithClock(m)) h.Value(frame.time);
  return h.value();
}

const RenderSystem::Impl::MeshBox& RenderSystem::Impl::BoxOf(const Mesh& mesh) {
  for (const MeshBox& b : meshBoxes)
    if (b.mesh == &mesh) return b;
  MeshBox b{&mesh, Vec3(0.0f), Vec3(0.0f)};
  if (!mesh.vertices().empty()) {
    b.min = b.max = mesh.vertices()[0];
    for (const Vec3& v : mesh.vertices()) {
      b.min = glm::min(b.min, v);
      b.max = glm::max(b.max, v);
    }
  }
  meshBoxes.push_back(b);
  return meshBoxes.back();
}

// The pixels the points cover seen through the pass's camera, a pixel wider on each side
// (rasteriser rounding), within its viewport; the whole viewport when a point is behind
// the eye or the shader moves vertices.
Vec4 RenderSystem::Impl::ProjectRect(const Vec3* points, size_t n, bool wholeView) const {
  const CameraPass& pass = *piecePass;
  const Vec4 vp = pass.viewport;
  const Vec4 whole(vp.x, vp.y, vp.x + vp.z, vp.y + vp.w);
  if (wholeView) return whole;
  Vec2 mn(1e30f), mx(-1e30f);
  for (size_t i = 0; i < n; ++i) {
    Vec4 c = pass.viewProjection * Vec4(points[i], 1.0f);
    if (!(c.w > 1e-6f)) return whole;
    Vec2 ndc = Vec2(c.x, c.y) / c.w;
    if (!(std::abs(ndc.x) < 1e6f && std::abs(ndc.y) < 1e6f)) return whole;
    Vec2 px(vp.x + (ndc.x * 0.5f + 0.5f) * vp.z, vp.y + (ndc.y * 0.5f + 0.5f) * vp.w);
    mn = glm::min(mn, px);
    mx = glm::max(mx, px);
  }
  if (n == 0) return Vec4(0.0f);
  return Vec4(std::max(mn.x - 1.0f, whole.x), std::max(mn.y - 1.0f, whole.y), std::min(mx.x + 1.0f, whole.z),
              std::min(mx.y + 1.0f, whole.w));
}

void RenderSystem::Impl::AddStreamPiece(const Material& m, const Texture* tex, uint32_t firstIndex) {
  Hasher h;
  h.Value(piecePass - frame.passes.data());
  h.Value(MaterialHash(m));
  HashTextureLook(h, tex);
  Vec2 mn(1e30f), mx(-1e30f), uvMin(1e30f), uvMax(-1e30f);
  bool behind = false;
  const CameraPass& pass = *piecePass;
  for (size_t i = firstIndex; i < frame.streamIndices.size(); ++i) {
    const StreamVertex& v = frame.stream[frame.streamIndices[i]];
    h.Value(v);
    uvMin = glm::min(uvMin, v.uv);
    uvMax = glm::max(uvMax, v.uv);
    Vec4 c = pass.viewProjection * Vec4(v.position, 1.0f);
    if (!(c.w > 1e-6f)) {
      behind = true;
      continue;
    }
    Vec2 ndc = Vec2(c.x, c.y) / c.w;
    mn = glm::min(mn, ndc);
    mx = glm::max(mx, ndc);
  }
  const Vec4 vp = pass.viewport;
  Vec4 rect(vp.x, vp.y, vp.x + vp.z, vp.y + vp.w);
  if (!behind && std::abs(mn.x) < 1e6f && std::abs(mn.y) < 1e6f && std::abs(mx.x) < 1e6f && std::abs(mx.y) < 1e6f)
    rect = Vec4(std::max(vp.x + (mn.x * 0.5f + 0.5f) * vp.z - 1.0f, rect.x),
                std::max(vp.y + (mn.y * 0.5f + 0.5f) * vp.w - 1.0f, rect.y),
                std::min(vp.x + (mx.x * 0.5f + 0.5f) * vp.z + 1.0f, rect.z),
                std::min(vp.y + (mx.y * 0.5f + 0.5f) * vp.w + 1.0f, rect.w));
  pieces.push_back(Piece{h.value(), rect, nullptr, 0, tex, tex ? tex->version() : 0, Vec4(uvMin, uvMax)});
}

void RenderSystem::Impl::AddMeshPiece(const Material& m, const Mesh& mesh, const Mat4& model) {
  Hasher h;
  h.Value(piecePass - frame.passes.data());
  h.Value(MaterialHash(m));
  h.Value(&mesh);
  h.Value(mesh.version());
  h.Value(model);
  const MeshBox& b = BoxOf(mesh);
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = Vec3(model * Vec4(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z, 1));
  const bool movesVertices = m.GetFloat("_BendAmplitude") != 0.0f || m.GetFloat("_Sway") > 0.0f;
  pieces.push_back(Piece{h.value(), ProjectRect(corners, 8, movesVertices)});
}

void RenderSystem::Impl::AddLinePiece(const LineRenderer& lr, const Material& own, const Material& drawn,
                                      const Texture* tex) {
  // Everything the line's triangles are made from (the camera's direction is in wideHash).
  Hasher h;
  h.Value(piecePass - frame.passes.data());
  h.Value(MaterialHash(own));
  h.Value(MaterialHash(drawn));
  h.Value(tex);
  if (tex) h.Value(tex->version());
  h.Value(&lr);
  h.Value(lr.version());
  h.Value(lr.positions().size());
  h.Value(lr.transform().localToWorld());
  h.Value(lr.useWorldSpace);
  h.Value(lr.loop);
  h.Value(lr.startWidth);
  h.Value(lr.endWidth);
  h.Value(lr.startColor);
  h.Value(lr.endColor);
  h.Value(lr.numCornerVertices);
  h.Value(lr.numCapVertices);
  pieces.push_back(Piece{h.value(), Vec4(0.0f), &lr, uint32_t(piecePass - frame.passes.data())});
}

Vec4 RenderSystem::Impl::LineRect(const Piece& p) const {
  const Bounds b = p.line->worldBounds();
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = b.center + b.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
  const CameraPass* keep = piecePass;
  auto* self = const_cast<Impl*>(this);
  self->piecePass = &frame.passes[p.pass];
  const Vec4 r = ProjectRect(corners, 8, false);
  self->piecePass = keep;
  return r;
}

void RenderSystem::Impl::AddOverlayPieces(const OverlayBatch& ov) {
  const std::vector<OverlayVertex>& vs = ov.vertices();
  const std::vector<uint32_t>& is = ov.indices();
  for (const OverlayBatch::Command& c : ov.commands()) {
    const uint32_t end = std::min<uint32_t>(c.firstIndex + c.indexCount, uint32_t(is.size()));
    for (uint32_t i = c.firstIndex; i < end; i += 6) {
      Hasher h;
      HashTextureLook(h, c.texture);
      h.Value(c.clip);
      Vec2 mn(1e30f), mx(-1e30f), uvMin(1e30f), uvMax(-1e30f);
      for (uint32_t k = i; k < std::min(i + 6, end); ++k) {
        if (is[k] >= vs.size()) continue;
        const OverlayVertex& v = vs[is[k]];
        h.Value(v);
        mn = glm::min(mn, v.position);
        mx = glm::max(mx, v.position);
        uvMin = glm::min(uvMin, v.uv);
        uvMax = glm::max(uvMax, v.uv);
      }
      Vec4 r(mn.x - 1.0f, mn.y - 1.0f, mx.x + 1.0f, mx.y + 1.0f);
      if (c.clip.z >= 0.0f)
        r = Vec4(std::max(r.x, c.clip.x), std::max(r.y, c.clip.y), std::min(r.z, c.clip.x + c.clip.z),
                 std::min(r.w, c.clip.y + c.clip.w));
      pieces.push_back(
          Piece{h.value(), r, nullptr, 0, c.texture, c.texture ? c.texture->version() : 0, Vec4(uvMin, uvMax)});
    }
  }
}

uint64_t RenderSystem::Impl::WideHash() const {
  Hasher h;
  h.Value(frame.width);
  h.Value(frame.height);
  h.Value(frame.passes.size());
  for (const CameraPass& p : frame.passes) {
    h.Value(p.viewProjection);
    h.Value(p.position);
    h.Value(p.viewport);
    h.Value(p.background);
    h.Value(p.clearFlags);
  }
  h.Value(frame.lightDirection);
  h.Value(frame.lightColor);
  h.Value(frame.ambient);
  h.Value(frame.post);
  if (frame.post) h.Value(ProfileHash(frame.profile));
  if (frame.overlay) {
    h.Value(frame.overlay->screenWidth());
    h.Value(frame.overlay->screenHeight());
  }
  return h.value();
}

namespace {

float Area(const Vec4& r) { return std::max(r.z - r.x, 0.0f) * std::max(r.w - r.y, 0.0f); }
Vec4 Union(const Vec4& a, const Vec4& b) {
  return Vec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
}

// Adds r to the set of damaged rectangles: one it overlaps or nearly touches takes it
// in (and so on, as the union grows); with the set full, the rectangle that grows least
// by it does.
void AddDamage(Vec4* rects, int& count, Vec4 r) {
  constexpr float kGap = 24.0f;  // closer than this, one rectangle costs less than two
  if (r.z <= r.x || r.w <= r.y) return;
  for (bool merged = true; merged;) {
    merged = false;
    for (int i = 0; i < count; ++i) {
      const Vec4& o = rects[i];
      if (r.x < o.z + kGap && o.x < r.z + kGap && r.y < o.w + kGap && o.y < r.w + kGap) {
        r = Union(r, o);
        rects[i] = rects[--count];
        merged = true;
        break;
      }
    }
  }
  if (count < FrameData::kMaxDamage) {
    rects[count++] = r;
    return;
  }
  int best = 0;
  float bestGrowth = 1e30f;
  for (int i = 0; i < count; ++i) {
    const float growth = Area(Union(rects[i], r)) - Area(rects[i]);
    if (growth < bestGrowth) {
      bestGrowth = growth;
      best = i;
    }
  }
  const Vec4 u = Union(rects[best], r);
  rects[best] = rects[--count];
  AddDamage(rects, count, u);  // the union may now reach another one
}

}  // namespace

bool RenderSystem::Impl::Damage(Vec4* rects, int& count) {
  count = 0;
  const bool whole = !haveLast || wideHash != lastWideHash;
  if (!whole) {
    lastByHash.clear();
    for (uint32_t i = 0; i < lastPieces.size(); ++i) lastByHash.emplace_back(lastPieces[i].hash, i);
    std::sort(lastByHash.begin(), lastByHash.end());
    if (lastMatched.capacity() < lastPieces.size()) lastMatched.reserve(lastPieces.size() * 2);
    lastMatched.assign(lastPieces.size(), 0);
    auto grow = [rects, &count](const Vec4& r) { AddDamage(rects, count, r); };
    // Each piece takes the first unused equal piece after the previous match, so the
    // matched pieces keep their drawing order: a pixel outside every unmatched rectangle
    // is covered by the same pieces in the same order as before.
    int64_t after = -1;
    for (Piece& p : pieces) {
      auto it = std::lower_bound(lastByHash.begin(), lastByHash.end(), std::make_pair(p.hash, uint32_t(after + 1)));
      if (it != lastByHash.end() && it->first == p.hash) {
        after = it->second;
        lastMatched[it->second] = 1;
        if (p.line) p.rect = lastPieces[it->second].rect;
        if (p.tex && p.texVersion != lastPieces[it->second].texVersion && SampledTexelsChanged(*p.tex, p.uv))
          grow(p.rect);
      } else {
        if (p.line) p.rect = LineRect(p);
        grow(p.rect);
      }
    }
    for (size_t i = 0; i < lastPieces.size(); ++i)
      if (!lastMatched[i]) grow(lastPieces[i].rect);
  } else {
    for (Piece& p : pieces)
      if (p.line) p.rect = LineRect(p);
  }
  // The line a piece names may be gone by the next frame; its rectangle stays.
  for (Piece& p : pieces) p.line = nullptr;
  lastWideHash = wideHash;
  haveLast = true;
  std::swap(pieces, lastPieces);
  return !whole;
}

uint64_t RenderSystem::Impl::Hash() const {
  Hasher h;
  h.Value(frame.width);
  h.Value(frame.height);
  for (const CameraPass& p : frame.passes) {
    h.Value(p.viewProjection);
    h.Value(p.viewport);
    h.Value(p.background);
    h.Value(p.clearFlags);
    h.Value(p.itemCount);
  }
  bool animated = false;  // a shader that moves with the clock needs every frame
  for (const DrawItem& d : frame.items) {
    animated = animated || MovesWithClock(*d.material);
    h.Value(d.material->uid());
    h.Value(d.material->version());
    for (const auto& prop : d.material->properties())
      if (prop.texture) {
        h.Value(prop.texture.get());
        h.Value(prop.texture->version());
      }
    h.Value(d.mesh);
    if (d.mesh) h.Value(d.mesh->version());
    h.Value(d.texture);
    if (d.texture) h.Value(d.texture->version());
    h.Value(d.instanceCount);
    h.Value(d.indexCount);
    h.Value(d.retained);
  }
  // The line store's content: its version moves with every write.
  if (frame.retained) h.Value(frame.retained->version);
  if (animated) h.Value(frame.time);
  h.Bytes(frame.instances.data(), frame.instances.size() * sizeof(Mat4));
  h.Bytes(frame.stream.data(), frame.stream.size() * sizeof(StreamVertex));
  h.Value(frame.lightDirection);
  h.Value(frame.lightColor);
  h.Value(frame.ambient);
  h.Value(frame.post);
  if (frame.post) h.Value(ProfileHash(frame.profile));
  if (frame.overlay) h.Value(frame.overlay->Hash());
  return h.value();
}

// --- RenderSystem ---
std::unique_ptr<RenderSystem> RenderSystem::Create(World& world, const AppConfig& config) {
  if (config.screenWidth > 0 && config.screenHeight > 0) {
    world.screen().width = std::min(config.screenWidth, Texture::kMaxSize);
    world.screen().height = std::min(config.screenHeight, Texture::kMaxSize);
  }
  std::unique_ptr<RenderBackend> backend;
  if (config.nullDevices) {
    backend = CreateNullBackend();
  } else {
    backend = CreateGlBackend(config, world.screen().width, world.screen().height);
    if (!backend) return nullptr;
  }
  return std::make_unique<RenderSystem>(world, std::move(backend));
}

RenderSystem::RenderSystem(World& world, std::unique_ptr<RenderBackend> backend)
    : world_(world), backend_(std::move(backend)), impl_(std::make_unique<Impl>()) {
  overlay_.SetAtlas(&impl_->uiAtlas);
  overlay_.Clear(world.screen().width, world.screen().height);
  World* w = &world;
  world.SetScreenRayProvider([w](Vec2 p, Ray& ray) {
    Camera* c = Camera::main(*w);
    if (!c) return false;
    ray = c->ScreenPointToRay(p);
    return true;
  });
}

RenderSystem::~RenderSystem() { world_.SetScreenRayProvider(nullptr); }

RenderSystem* RenderSystem::Of(const World& world) {
  for (EngineSystem* s : world.systems())
    if (auto* r = dynamic_cast<RenderSystem*>(s)) return r;
  return nullptr;
}

bool RenderSystem::hasGpu() const { return backend_->hasGpu(); }
void RenderSystem::ReserveLines(size_t vertices) { impl_->lineStore.Reserve(vertices); }
Camera* RenderSystem::mainCamera() const { return Camera::main(world_); }

void RenderSystem::Draw() {
  // The window may have been resized: refit the logical screen (input maps through the
  // fit) and draw this frame even if nothing else changed.
  int ww = 0, wh = 0;
  if (backend_->WindowSize(ww, wh) && (ww != windowW_ || wh != windowH_)) {
    windowW_ = ww;
    windowH_ = wh;
    Screen& sc = world_.screen();
    float k = std::min(float(ww) / float(std::max(sc.width, 1)), float(wh) / float(std::max(sc.height, 1)));
    sc.windowScale = k > 0.0f ? k : 1.0f;
    sc.windowOffset = Vec2((float(ww) - float(sc.width) * sc.windowScale) * 0.5f,
                           (float(wh) - float(sc.height) * sc.windowScale) * 0.5f);
    lastFrameHash_ = 0;
    impl_->haveLast = false;
  }
  impl_->Build(world_);
  overlay_.Seal();
  impl_->frame.overlay = &overlay_;
  uint64_t h = impl_->Hash();
  stats_.drawCalls = 0;
  stats_.instancedDraws = 0;
  stats_.triangles = 0;
  stats_.textureBytesUploaded = 0;
  stats_.bufferBytesUploaded = 0;
  stats_.pixelsRedrawn = 0;
  bool same = idleSkip_ && stats_.framesDrawn > 0 && h == lastFrameHash_;
  if (!same) {
    impl_->AddOverlayPieces(overlay_);
    impl_->wideHash = impl_->WideHash();
    FrameData& f = impl_->frame;
    // Without the idle skip every frame is drawn whole (what the benchmarks of a moving
    // scene measure).
    const bool partial = impl_->Damage(f.damage, f.damageCount) && stats_.framesDrawn > 0 && idleSkip_;
    f.fullRedraw = !partial;
    if (!partial) {
      f.damage[0] = Vec4(0.0f, 0.0f, float(f.width), float(f.height));
      f.damageCount = 1;
    }
    // Something changed that no pixel shows (all of it off the screen): nothing to draw.
    if (partial && f.damageCount == 0) {
      same = true;
      lastFrameHash_ = h;
    }
  }
  stats_.skipped = same;
  if (same) {
    ++stats_.framesSkipped;
  } else {
    backend_->Render(impl_->frame, stats_);
    impl_->lineStore.Uploaded();
    backend_->Present();
    ++stats_.framesDrawn;
    lastFrameHash_ = h;
  }
  overlay_.Clear(world_.screen().width, world_.screen().height);
}

void RenderSystem::ApplicationQuit() {
  LogInfo("render: ", stats_.framesDrawn, " frames drawn, ", stats_.framesSkipped, " unchanged and not drawn");
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) { return backend_->ReadPixels(rgba, w, h); }

bool RenderSystem::CaptureScreenshot(const std::string& path) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!backend_->ReadPixels(px, w, h) || w <= 0 || h <= 0) {
    LogError("screenshot not taken (no picture to read): ", path);
    return false;
  }
  TexturePtr t = Texture::FromPixels(w, h, px.data());
  return t && t->SavePNG(path);
}

bool RenderSystem::ScreenRectOf(const GameObject& obj, Vec4& rect) const {
  Camera* cam = Camera::main(world_);
  if (!cam) return false;
  std::vector<Renderer*> rs;
  obj.GetComponentsInChildren<Renderer>(rs);
  bool any = false;
  Vec2 mn(1e30f), mx(-1e30f);
  for (Renderer* r : rs) {
    if (!r->isActiveAndEnabled()) continue;
    Bounds b = r->worldBounds();
    for (int i = 0; i < 8; ++i) {
      Vec3 c = b.center + b.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      Vec3 s = cam->WorldToScreenPoint(c);
      if (s.z < 0.0f && !cam->orthographic) continue;
      mn = glm::min(mn, Vec2(s));
      mx = glm::max(mx, Vec2(s));
      any = true;
    }
  }
  if (!any) return false;
  rect = Vec4(mn.x, mn.y, mx.x - mn.x, mx.y - mn.y);
  return true;
}

void RenderSystem::OnWindowResized(int width, int height) {
  backend_->Resize(width, height);
  lastFrameHash_ = 0;
  impl_->haveLast = false;
}

}  // namespace engine
