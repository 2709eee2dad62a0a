// Internal: the frame description the render system builds and a backend draws, and the
// backend interface (GLES3 or null). Only plain data crosses this line; GL stays inside
// GlBackend.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Systems.h"
#include "engine/render/Effects.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay.h"

namespace engine {

struct RenderStats;

// Vertex of the streamed geometry (sprites, lines, particles): already in world space.
struct StreamVertex {
  Vec3 position;
  Vec2 uv;
  uint32_t color;  // RGBA8
};

struct DrawItem {
  const Material* material;
  Mesh* mesh;              // mesh draw (instances) when set, else stream geometry
  const Texture* texture;  // stream draws: the sprite texture (nullptr = material's)
  uint32_t firstInstance;  // into FrameData::instances
  uint32_t instanceCount;
  uint32_t firstIndex;  // stream draws: into FrameData::streamIndices (retained: into its indices)
  uint32_t indexCount;
  bool retained = false;  // stream draw from FrameData::retained instead of the frame's stream
};

// Geometry kept from frame to frame (the line store, LineGeometry.h): the backend keeps a
// copy and, after the first frame, takes only the ranges written since it last drew.
struct RetainedStream {
  struct Range {
    uint32_t first = 0, count = 0;  // elements
  };
  std::vector<StreamVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<Range> dirtyVertices, dirtyIndices;  // written since the backend last drew
  uint64_t version = 0;                            // moves with every write
};

struct CameraPass {
  Mat4 viewProjection;
  Vec3 position;
  Vec4 viewport;  // pixels x, y, w, h
  Color background;
  int clearFlags;
  uint32_t firstItem, itemCount;  // into FrameData::items
};

struct FrameData {
  int width = 0, height = 0;  // logical render size
  std::vector<CameraPass> passes;
  std::vector<DrawItem> items;
  std::vector<Mat4> instances;
  std::vector<StreamVertex> stream;
  std::vector<uint32_t> streamIndices;
  Vec3 lightDirection{0.3f, -1.0f, 0.5f};  // towards which light travels
  Color lightColor{1.0f};
  Color ambient{0.4f, 0.4f, 0.45f, 1.0f};
  bool post = false;
  PostProcessProfile profile;
  const OverlayBatch* overlay = nullptr;
  const RetainedStream* retained = nullptr;  // for the items marked retained
  float time = 0.0f;
  // What differs from the previous frame: up to kMaxDamage pixel rectangles x0, y0, x1,
  // y1 (origin bottom left, apart from each other) that may change. A backend that kept
  // the previous picture redraws only them; one that did not (or fullRedraw) draws
  // everything.
  static constexpr int kMaxDamage = 4;
  bool fullRedraw = true;
  Vec4 damage[kMaxDamage] = {};
  int damageCount = 0;
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual bool hasGpu() const = 0;
  virtual void Render(const FrameData& frame, RenderStats& stats) = 0;
  virtual void Present() = 0;
  virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) = 0;
  virtual void Resize(int /*windowW*/, int /*windowH*/) {}
  // The window's size in window coordinates (what mouse events use); false without one.
  virtual bool WindowSize(int& /*w*/, int& /*h*/) const { return false; }
};

std::unique_ptr<RenderBackend> CreateNullBackend();
// nullptr (logged) when no window or GLES 3 context can be made.
std::unique_ptr<RenderBackend> CreateGlBackend(const AppConfig& config, int width, int height);

}  // namespace engine
