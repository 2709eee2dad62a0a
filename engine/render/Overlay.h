// OverlayBatch: the screen-space 2D layer the UI draws through.
//
// Coordinates are screen pixels of the logical screen (World::screen(), origin bottom
// left). The UI system (order 50) fills the batch in its Draw(); the render system (order
// 900) draws it after the 3D scene and post-processing, in submission order, presents,
// and clears it for the next frame. Consecutive
// submissions with the same texture and clip rectangle share one draw call.
//
//   engine::OverlayBatch& ov = engine::RenderSystem::Of(world)->overlay();
//   ov.PushClip({x, y, w, h});                                   // scroll view viewport
//   ov.AddSprite(*sprite, {x0, y0}, {x1, y1}, tint, true);       // 9-sliced panel
//   ov.AddQuad(fontAtlas.get(), {x0, y0}, {x1, y1}, {u0, v0, u1, v1}, textColor);
//   ov.PopClip();
//
// A null texture draws solid colour. Textures must stay alive until the frame is drawn
// (the caller's sprites and atlases do). Blending is straight alpha ("over"). Nothing here
// allocates once the buffers have grown to the frame's size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

namespace engine {

struct Sprite;

struct OverlayVertex {
  Vec2 position;   // screen pixels
  Vec2 uv;         // texture coordinates, v = 0 at the bottom
  uint32_t color;  // RGBA8 tint (PackRGBA8)
};

class OverlayBatch {
 public:
  // One draw call's worth: a run of indices sharing texture and clip.
  struct Command {
    const Texture* texture;  // nullptr = white
    Vec4 clip;               // x, y, w, h; w < 0 = no clip
    uint32_t firstIndex;
    uint32_t indexCount;
  };

  void Clear(int screenWidth, int screenHeight);

  // Clip rectangles nest: a pushed rectangle is intersected with the current one.
  void PushClip(const Vec4& rect);
  void PopClip();
  Vec4 currentClip() const;  // w < 0 when unclipped

  // Axis-aligned quad; uvRect = u0, v0, u1, v1.
  void AddQuad(const Texture* texture, Vec2 min, Vec2 max, Vec4 uvRect, const Color& tint);
  // Any quad: corners and uvs in the order bottom-left, bottom-right, top-right, top-left.
  void AddQuad(const Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], const Color& tint);
  void AddRect(Vec2 min, Vec2 max, const Color& color) { AddQuad(nullptr, min, max, Vec4(0, 0, 1, 1), color); }
  // Indexed triangles; indices refer to the given vertices (0-based).
  void AddTriangles(const Texture* texture, const OverlayVertex* vertices, size_t vertexCount, const uint16_t* indices,
                    size_t indexCount);
  // A sprite stretched over [min, max]; sliced = 9-slice using the sprite's border, with
  // borderScale screen pixels per sprite pixel (corners keep their size, the middle stretches).
  void AddSprite(const Sprite& sprite, Vec2 min, Vec2 max, const Color& tint, bool sliced = false,
                 float borderScale = 1.0f);

  const std::vector<OverlayVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<Command>& commands() const { return commands_; }
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  // Content hash of this frame's submissions (the idle-frame skip compares it).
  uint64_t Hash() const;

 private:
  Command& CommandFor(const Texture* texture, uint32_t addIndices);

  std::vector<OverlayVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Command> commands_;
  std::vector<Vec4> clipStack_;
  int screenW_ = 0;
  int screenH_ = 0;
};

}  // namespace engine
