/*
 * Paints pen strokes into a private copy of a sprite's pixels. Awake builds the copy, then Update
 * turns a held pointer into a world point and hands it to current_brush, which SetPenBrush points
 * at PenBrush. PenBrush converts the point to a pixel and marks a stamp, or a line from the
 * previous point, in cur_colors; ApplyMarkedPixelChanges then sends the marked rectangle to the
 * texture. cur_colors is the working copy and the texture follows it, so pixels must be marked
 * before they are applied.
 */
#include "toys/tile_drawing/Drawable.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderers.h"
#include "toys/tile_drawing/TileBtnHandler.h"

ENGINE_REGISTER_COMPONENT(Drawable);

engine::Color Drawable::Pen_Colour{1.0f, 0.0f, 0.0f, 1.0f};
int Drawable::Pen_Width = 3;
engine::Ref<Drawable> Drawable::instance;
engine::Ref<Drawable> Drawable::drawable;

using engine::Vec2;

void Drawable::Visit(engine::FieldVisitor& v) {
  v.Field("UIOpen", UIOpen);
  v.Field("audSrc", audSrc);
  v.Field("Drawing_Layers", Drawing_Layers);
  v.Field("Reset_Canvas_On_Play", Reset_Canvas_On_Play);
  v.Field("Reset_Colour", Reset_Colour);
  v.Field("tilesParent", tilesParent);
}

void Drawable::Awake() {
  if (!instance) instance = this;
  drawable = this;
  // Set before the checks below, so a canvas that fails them still has a brush; PenBrush then
  // returns at once because there is no texture.
  SetPenBrush();
  auto* sr = gameObject()->GetComponent<engine::SpriteRenderer>();
  const engine::Sprite* s = sr ? sr->sprite() : nullptr;
  if (!s || !s->texture) {
    engine::LogError("Drawable '", gameObject()->Path(),
                     "': no sprite with a texture to paint on; the canvas stays blank");
    return;
  }
  if (!gameObject()->GetComponent<engine::Collider2D>())
    engine::LogError("Drawable '", gameObject()->Path(), "': no 2D collider; touches cannot reach the canvas");
  // The rectangle holds its size in z and w, and its origin in x and y.
  width_ = static_cast<int>(s->rect.z);
  height_ = static_cast<int>(s->rect.w);
  if (width_ <= 0 || height_ <= 0) {
    engine::LogError("Drawable '", gameObject()->Path(), "': the sprite is empty; the canvas stays blank");
    return;
  }
  // The canvas's own picture: a copy of the sprite's rectangle, so painting never
  // changes the shared sprite.
  texture_ = engine::Texture::Create(width_, height_);
  const int x0 = static_cast<int>(s->rect.x), y0 = static_cast<int>(s->rect.y);
  cur_colors.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  // Pixels lie row by row, so (x, y) is element y * width_ + x: in a picture 100 wide, (5, 2) is
  // element 205.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      cur_colors[static_cast<size_t>(y * width_ + x)] = s->texture->GetPixel32(x0 + x, y0 + y);
  texture_->SetPixels32(0, 0, width_, height_, cur_colors.data());
  texture_->wrap = engine::TextureWrap::Repeat;  // the tile patterns repeat it
  texture_->name = "tile canvas";
  sprite_ = engine::CreateSprite(texture_, engine::Vec4(0.0f), s->pivot, s->pixelsPerUnit, "tile canvas");
  sr->SetSprite(sprite_);
  // Must be filled before ResetCanvas, which reads one clean colour for each pixel.
  clean_colours_array.assign(cur_colors.size(), Reset_Colour);
  // A changed rectangle is never larger than the picture, so this one reservation spares later
  // strokes an allocation.
  patch_.reserve(cur_colors.size());
  if (Reset_Canvas_On_Play) ResetCanvas();
}

// Clears a shared reference only if it still names this canvas, so destroying one canvas does not
// unregister another. An emptied instance is taken by the next canvas to run Awake.
void Drawable::OnDestroy() {
  if (instance.get() == this) instance.Reset();
  if (drawable.get() == this) drawable.Reset();
}

void Drawable::SetPenBrush() {
  engine::Ref<Drawable> self(this);
  // The brush holds a Ref and tests it on each call, so a copy kept after the canvas is gone
  // paints nothing.
  current_brush = [self](Vec2 p) {
    if (Drawable* d = self.get()) d->PenBrush(p);
  };
}

void Drawable::ResetCanvas() {
  if (!ready()) return;
  for (size_t i = 0; i < cur_colors.size(); ++i) cur_colors[i] = engine::PackRGBA8(clean_colours_array[i]);
  texture_->SetPixels32(0, 0, width_, height_, cur_colors.data());
  // The whole picture has just been uploaded, so no marked rectangle is left to send.
  dirtyX1_ = dirtyY1_ = -1;
  // Zero stands for "no previous point". Without this the next stamp would be joined to a stroke
  // that has been wiped.
  previousDrag_ = Vec2(0.0f);
}

void Drawable::Update() {
  engine::Input& in = world().input();
  const bool held = in.GetMouseButton();
  engine::AudioSource* sound = audSrc.get();
  // Starts before the hit test; a press that misses the canvas stops the sound again further down
  // in the same frame.
  if (in.GetMouseButtonDown() && !UIOpen && sound) sound->Play();
  if (held) {
    if (!no_drawing_on_current_drag && !UIOpen) {
      engine::Camera* cam = engine::Camera::main(world());
      const Vec2 screen = in.mousePosition();
      bool on = false;
      Vec2 world2(0.0f);
      if (cam) {
        const engine::Vec3 w = cam->ScreenToWorldPoint(
            engine::Vec3(screen.x, screen.y, transform().position().z - cam->transform().position().z));
        world2 = Vec2(w.x, w.y);
        on = engine::Physics2D::OverlapPoint(world(), world2) != nullptr;
      }
      if (on) {
        if (current_brush) current_brush(world2);
        const int g = TileBtnHandler::gridIndex;
        // The list may be shorter than the number of sizes or have empty entries; painting then
        // goes on without a pattern.
        if (g >= 0 && static_cast<size_t>(g) < tilesParent.size())
          if (engine::GameObject* pattern = tilesParent[static_cast<size_t>(g)].get()) pattern->SetActive(true);
      } else {
        previousDrag_ = Vec2(0.0f);
        // Only a press that begins off the canvas blocks the drag. One that began on it was
        // already held last frame, so it keeps its sound and can paint again on return.
        if (!mouse_was_previously_held_down) {
          no_drawing_on_current_drag = true;
          if (sound) sound->Stop();
        }
      }
    }
  } else {
    previousDrag_ = Vec2(0.0f);
    no_drawing_on_current_drag = false;
    if (sound) sound->Stop();
  }
  // Stored last, because the test above needs the previous frame's value.
  mouse_was_previously_held_down = held;
}

void Drawable::PenBrush(Vec2 worldPoint) {
  if (!ready()) return;
  const Vec2 p = WorldToPixelCoordinates(worldPoint);
  if (previousDrag_ == Vec2(0.0f))
    MarkPixelsToColour(p, Pen_Width, Pen_Colour);
  else
    ColourBetween(previousDrag_, p, Pen_Width, Pen_Colour);
  ApplyMarkedPixelChanges();
  previousDrag_ = p;
}

Vec2 Drawable::WorldToPixelCoordinates(Vec2 worldPoint) const {
  if (!sprite_) return Vec2(0.0f);
  const engine::Vec3 l = transform().InverseTransformPoint(engine::Vec3(worldPoint, 0.0f));
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  const float boundsWidth = sprite_->worldSize().x;
  // Pixels per local unit, taken from the width and used for both axes. At scale 1, a picture 100
  // pixels and 2 units wide gives 50, so local x 0.5 becomes 0.5 * 50 + 50 = column 75. The result
  // is not clamped; the marking methods drop what falls outside.
  const float k = boundsWidth > 0.0f ? w / boundsWidth * transform().localScale().x : 0.0f;
  // Nearest whole pixel, halves to the even neighbour.
  return Vec2(std::nearbyint(l.x * k + w / 2.0f), std::nearbyint(l.y * k + h / 2.0f));
}

void Drawable::MarkPixelsToColour(Vec2 centrePixel, int penThickness, const engine::Color& colour) {
  // Stamps along a line have fractional centres, and the cast drops the fraction: 10.7 becomes
  // column 10.
  const int cx = static_cast<int>(centrePixel.x), cy = static_cast<int>(centrePixel.y);
  for (int x = cx - penThickness; x <= cx + penThickness; ++x) {
    if (x < 0 || x >= width_) continue;  // columns outside the picture; rows are tested per pixel
    for (int y = cy - penThickness; y <= cy + penThickness; ++y) MarkPixelToChange(x, y, colour);
  }
}

void Drawable::MarkPixelToChange(int x, int y, const engine::Color& colour) {
  // Widened before multiplying, so a far-off row cannot overflow int. In a 100 by 50 picture, row
  // 50 starts at 5000, which equals the pixel count and is rejected.
  const long long i = static_cast<long long>(y) * width_ + x;
  if (i < 0 || i >= static_cast<long long>(cur_colors.size())) return;
  cur_colors[static_cast<size_t>(i)] = engine::PackRGBA8(colour);
  // The pixel that index really is (a column outside the picture lands on a neighbouring row).
  x = static_cast<int>(i % width_);
  y = static_cast<int>(i / width_);
  // A negative dirtyX1_ means nothing is marked yet. The first pixel sets both corners; later ones
  // only widen the rectangle, whose edges are inclusive.
  if (dirtyX1_ < 0) {
    dirtyX0_ = dirtyX1_ = x;
    dirtyY0_ = dirtyY1_ = y;
  } else {
    dirtyX0_ = std::min(dirtyX0_, x), dirtyX1_ = std::max(dirtyX1_, x);
    dirtyY0_ = std::min(dirtyY0_, y), dirtyY1_ = std::max(dirtyY1_, y);
  }
}

void Drawable::ColourBetween(Vec2 startPoint, Vec2 endPoint, int width, const engine::Color& colour) {
  const float d = glm::distance(startPoint, endPoint);
  // Equal points would make 1 / d infinite, so they get a single stamp.
  if (!(d > 0.0f)) {
    MarkPixelsToColour(startPoint, width, colour);
    return;
  }
  // The fraction of the line that covers one pixel. From (10, 10) to (14, 10), d is 4 and the step
  // 0.25, so stamps land on columns 10 to 14.
  const float step = 1.0f / d;
  float t = 0.0f;
  for (; t <= 1.0f; t += step) MarkPixelsToColour(startPoint + (endPoint - startPoint) * t, width, colour);
  // The steps add up in single precision and may stop just short of the end: the line
  // always reaches it.
  if (t - step < 1.0f) MarkPixelsToColour(endPoint, width, colour);
}

void Drawable::ApplyMarkedPixelChanges() {
  if (!ready() || dirtyX1_ < 0) return;
  // Only the rectangle the stamps touched goes to the texture (and on to the GPU).
  const int w = dirtyX1_ - dirtyX0_ + 1, h = dirtyY1_ - dirtyY0_ + 1;
  patch_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Rows are packed without gaps, since the texture is given only the patch's width and height and
  // not the canvas's row length.
  for (int y = 0; y < h; ++y)
    std::copy_n(cur_colors.begin() + (static_cast<long>(dirtyY0_ + y) * width_ + dirtyX0_), w,
                patch_.begin() + static_cast<long>(y) * w);
  texture_->SetPixels32(dirtyX0_, dirtyY0_, w, h, patch_.data());
  dirtyX1_ = dirtyY1_ = -1;
}
