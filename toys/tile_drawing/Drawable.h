// Drawable: a sprite canvas painted by finger. While the pointer is held on a 2D collider
// a square stamp of the pen colour ((2 * Pen_Width + 1) pixels a side) goes into the
// sprite's texture; successive positions of one drag are joined by stamps about a pixel
// apart, so a fast stroke stays continuous. A drag that begins off the canvas paints
// nothing until release; leaving the canvas restarts the line where the finger comes back.
// Each painting frame uploads only the rectangle its stamps touched.
//
// The canvas paints into a copy of its sprite's picture made on creation (the generated
// sprite itself is shared by the whole run and stays blank). Each stroke that paints
// shows the tile pattern of the tile toy's current grid size (tilesParent[gridIndex]).
//
// Scene fields: audSrc (the drawing sound), Reset_Canvas_On_Play, Reset_Colour,
// Drawing_Layers (kept; the hit test does not filter by it), tilesParent.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/render/Sprite.h"

namespace engine {
class AudioSource;
}

class Drawable : public engine::Component {
  ENGINE_COMPONENT(Drawable)

 public:
  // Shared pen state, one for the whole app.
  static engine::Color Pen_Colour;
  static int Pen_Width;
  static engine::Ref<Drawable> instance;  // the first canvas created
  static engine::Ref<Drawable> drawable;  // the canvas created last

  bool UIOpen = false;
  engine::Ref<engine::AudioSource> audSrc;
  std::function<void(engine::Vec2)> current_brush;
  int Drawing_Layers = -1;
  bool Reset_Canvas_On_Play = true;
  engine::Color Reset_Colour{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<engine::Ref<engine::GameObject>> tilesParent;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  void PenBrush(engine::Vec2 worldPoint);
  void SetPenBrush();
  void ResetCanvas();
  engine::Vec2 WorldToPixelCoordinates(engine::Vec2 worldPoint) const;
  void MarkPixelsToColour(engine::Vec2 centrePixel, int penThickness, const engine::Color& colour);
  void MarkPixelToChange(int x, int y, const engine::Color& colour);
  void ColourBetween(engine::Vec2 startPoint, engine::Vec2 endPoint, int width, const engine::Color& colour);
  void ApplyMarkedPixelChanges();

  const engine::TexturePtr& drawable_texture() const { return texture_; }
  const engine::SpritePtr& drawable_sprite() const { return sprite_; }
  engine::Vec2 previous_drag_position() const { return previousDrag_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool ready() const { return texture_ != nullptr; }
  engine::SpritePtr sprite_;
  engine::TexturePtr texture_;
  std::vector<engine::Color> clean_colours_array;
  std::vector<uint32_t> cur_colors;  // the texture's pixels, bottom row first
  std::vector<uint32_t> patch_;      // the changed rectangle, handed to the texture
  int width_ = 0, height_ = 0;
  int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = -1, dirtyY1_ = -1;
  engine::Vec2 previousDrag_{0.0f};
  bool mouse_was_previously_held_down = false;
  bool no_drawing_on_current_drag = false;
};
