// OverlayBatch: the screen-space 2D layer the UI draws through.
//
// Coordinates are screen pixels of the logical screen (World::screen(), origin bottom
// left). The UI system (order 50) fills the batch in its Draw(); the render system (order
// 900) seals it, draws it after the 3D scene and post-processing, presents, and clears it
// for the next frame. The picture is that of drawing every submission in order; Seal()
// gets it with few draw calls:
// - submissions that overlap no earlier one of another texture or clip move together
//   into one call with the rest of their texture and clip (a panel's labels form one call,
//   its icons another), while anything drawn over something else stays after it;
// - with an atlas (the render system has one), small pictures and plain colour draw from
//   one shared page (UiAtlas.h), so icons, panels and sliders share a call;
// - what lies wholly off the screen or outside its clip is dropped.
//
//   engine::OverlayBatch& ov = engine::RenderSystem::Of(world)->overlay();
//   ov.PushClip({x, y, w, h});                                   // scroll view viewport
//   ov.AddSprite(*sprite, {x0, y0}, {x1, y1}, tint, true);       // 9-sliced panel
//   ov.AddQuad(fontAtlas.get(), {x0, y0}, {x1, y1}, {u0, v0, u1, v1}, textColor);
//   ov.PopClip();
//   ov.Seal();                                                   // commands() are ready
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
class UiAtlas;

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

  // Starts the next frame (and lets the atlas grow between frames).
  void Clear(int screenWidth, int screenHeight);
  // Pictures and plain colour go through `atlas` when it takes them (nullptr: never).
  void SetAtlas(UiAtlas* atlas) { atlas_ = atlas; }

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

  // Orders this frame's submissions into draw calls; call once, after the last one.
  void Seal();
  bool sealed() const { return sealed_; }

  const std::vector<OverlayVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  const std::vector<Command>& commands() const { return commands_; }  // empty until sealed
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  // Content hash of this frame's submissions (the idle-frame skip compares it).
  uint64_t Hash() const;

 private:
  // A run of indices of one texture and clip, with the screen box it covers.
  struct Piece {
    Vec4 box;             // x0, y0, x1, y1 in pixels, within the clip
    uint32_t key;         // into keys_: texture and clip
    uint32_t layer;       // drawn after every piece of a lower layer
    uint32_t firstIndex;  // into indices_
    uint32_t indexCount;
    int32_t nextInLayer;  // the layer's earlier piece, -1 at its end
  };
  struct Key {
    const Texture* texture;
    Vec4 clip;
  };
  struct Layer {
    Vec4 box;  // union of its pieces' boxes
    int32_t last;
  };

  // False when `box` (x0, y0, x1, y1) lies wholly off the screen or outside the clip.
  bool Visible(Vec4& box) const;
  // Swaps `texture` for the atlas page and maps the vertices' uvs into it when the atlas
  // takes it.
  const Texture* ThroughAtlas(const Texture* texture, OverlayVertex* vertices, size_t count);
  void AddPiece(const Texture* texture, const Vec4& box, uint32_t addIndices);

  std::vector<OverlayVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<uint32_t> sealedIndices_;
  std::vector<Command> commands_;
  std::vector<Piece> pieces_;
  std::vector<Key> keys_;
  std::vector<Layer> layers_;
  std::vector<Vec4> clipStack_;
  UiAtlas* atlas_ = nullptr;
  bool sealed_ = false;
  int screenW_ = 0;
  int screenH_ = 0;
};

}  // namespace engine
