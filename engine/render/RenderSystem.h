// RenderSystem: the drawing server ("render", order 900). It owns the window and the GL
// context (or nothing, with the null backend), finds the cameras and renderers of the
// World, draws them, runs post-processing, draws the UI overlay on top and presents.
//
//   auto rs = engine::RenderSystem::Create(world, config);  // what the "render" factory does
//   world.AddSystem(rs.get());
//   ... world.Frame(dt) ...                                   // Draw() renders the frame
//   rs->CaptureScreenshot("shot.png");
//
// Backends: GLES 3.0 through SDL2 (a window; SDL's offscreen driver + Mesa EGL when
// config.headless) and a null backend (config.nullDevices) where all maths, draw-list
// building and statistics work but nothing is submitted. Rendering happens at the logical
// resolution (World::screen()); the window shows it scaled to fit with its aspect kept.
//
// Idle-frame skip: when a frame's draw list (cameras, renderers, materials, textures,
// overlay) hashes the same as the previous frame's, nothing is submitted and the window
// keeps the previous picture. Damaged-region redraw: otherwise each drawn piece (a
// renderer's geometry, a run of UI triangles) is compared with the last frame's, and
// only the rectangle around the pieces that changed, appeared or went is redrawn into
// the kept picture (the whole picture when a camera, the light or the post-processing
// changed, or with the idle skip off).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Systems.h"
#include "engine/core/World.h"
#include "engine/render/Overlay.h"

namespace engine {

class Camera;

struct RenderStats {
  int drawCalls = 0;       // this frame
  int instancedDraws = 0;  // of which instanced
  int triangles = 0;
  size_t textureBytesUploaded = 0;  // this frame
  size_t bufferBytesUploaded = 0;   // vertex / index / instance data, this frame
  bool skipped = false;             // this frame was the same as the last one
  uint64_t pixelsRedrawn = 0;       // this frame: picture pixels drawn again (all on a whole frame)
  uint64_t framesDrawn = 0;         // totals
  uint64_t framesSkipped = 0;
};

class RenderBackend;

class RenderSystem final : public EngineSystem {
 public:
  // nullptr (with a log line) when a window or GL context cannot be made.
  static std::unique_ptr<RenderSystem> Create(World& world, const AppConfig& config);
  static RenderSystem* Of(const World& world);  // the system added to that world, or nullptr
  ~RenderSystem() override;

  int order() const override { return 900; }
  void Draw() override;
  void ApplicationQuit() override;  // logs the run's drawn and skipped frames
  bool CaptureScreenshot(const std::string& pngPath) override;
  bool ScreenRectOf(const GameObject& obj, Vec4& rect) const override;

  // The UI's layer for this frame: filled during the systems' Draw step (UI, order 50),
  // drawn and then cleared by this system's Draw (order 900).
  OverlayBatch& overlay() { return overlay_; }

  const RenderStats& stats() const { return stats_; }
  void SetIdleSkip(bool on) { idleSkip_ = on; }
  // Room for this many line vertices kept between frames (LineGeometry.h), for a scene
  // about to draw long strokes; given back when no kept line is drawn any more.
  void ReserveLines(size_t vertices);
  bool idleSkip() const { return idleSkip_; }
  bool hasGpu() const;         // false for the null backend
  Camera* mainCamera() const;  // enabled camera tagged "MainCamera", else the first
  // The last drawn frame as RGBA8, bottom row first (empty on the null backend).
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  // Window events (resize, close) are pumped by the app; it tells us the new size.
  void OnWindowResized(int width, int height);

  RenderSystem(World& world, std::unique_ptr<RenderBackend> backend);

 private:
  World& world_;
  std::unique_ptr<RenderBackend> backend_;
  OverlayBatch overlay_;
  RenderStats stats_;
  bool idleSkip_ = true;
  uint64_t lastFrameHash_ = 0;
  int windowW_ = 0, windowH_ = 0;  // last window size seen, to notice resizes
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
