// Texture: an RGBA8 picture whose CPU copy is the truth.
//
//   auto tex = engine::Texture::Create(256, 256, engine::Color(1, 1, 1, 1));
//   tex->SetPixel(10, 20, engine::Color(1, 0, 0, 1));   // marks row 20 dirty
//   tex->SetPixels32(x, y, w, h, rgba);                   // marks rows y..y+h-1 dirty
//   auto photo = engine::Texture::LoadPNG("/path/picture.png");  // nullptr + log line on failure
//
// Pixel (0, 0) is the bottom-left corner (texture coordinate v = 0 is the bottom row), the
// same orientation as screen coordinates; PNG files are flipped on load and save. Every
// write marks the rectangle it touched; the renderer uploads only that rectangle, once, the
// next time the texture is drawn (there is no explicit Apply step to forget). A texture is
// shared through std::shared_ptr; the GPU copy lives as long as the Texture does.
//
// Lifecycle: created (CPU pixels, no GPU copy) -> first draw (GPU texture made, all rows
// uploaded) -> writes (rows dirty) -> next draw (dirty rows uploaded) -> destroyed (GPU
// copy released by the backend at the end of the frame).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

enum class TextureFilter : uint8_t { Linear, Nearest };
enum class TextureWrap : uint8_t { Clamp, Repeat };

// Packs a 0..1 colour into RGBA8 (r in the lowest byte, the order bytes lie in memory).
uint32_t PackRGBA8(const Color& c);
Color UnpackRGBA8(uint32_t rgba);

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // Largest side accepted from files and callers; larger requests fail with a log line.
  static constexpr int kMaxSize = 8192;

  static TexturePtr Create(int width, int height, const Color& fill = Color(0, 0, 0, 0));
  static TexturePtr FromPixels(int width, int height, const uint8_t* rgba);  // bottom row first
  static TexturePtr LoadPNG(const std::string& path);
  static TexturePtr DecodePNG(const uint8_t* data, size_t size);  // outside input: never crashes
  // WebP, lossy or lossless (the generated sprites; engine/render/WebpImage.cpp).
  static TexturePtr LoadWebP(const std::string& path);
  static TexturePtr DecodeWebP(const uint8_t* data, size_t size);  // outside input: never crashes

  int width() const { return width_; }
  int height() const { return height_; }
  const uint8_t* pixels() const { return pixels_.data(); }
  size_t byteSize() const { return pixels_.size(); }

  // Reads clamp coordinates to the picture.
  Color GetPixel(int x, int y) const;
  uint32_t GetPixel32(int x, int y) const;
  Color GetPixelBilinear(float u, float v) const;
  // Writes ignore pixels outside the picture.
  void SetPixel(int x, int y, const Color& c);
  void SetPixel32(int x, int y, uint32_t rgba);
  void SetPixels32(int x, int y, int w, int h, const uint32_t* rgba);  // w*h values, bottom row first
  void Fill(const Color& c);
  // Direct write access to rows y0..y1 (inclusive); marks them dirty.
  uint8_t* EditRows(int y0, int y1);
  // Direct write access to the rectangle x0..x1, y0..y1 (inclusive, clamped to the
  // picture); marks only that rectangle dirty. Returns the picture's first byte (rows of
  // width() * 4 bytes, bottom row first), or nullptr when the rectangle misses it.
  uint8_t* EditRect(int x0, int y0, int x1, int y1);
  void Resize(int width, int height, const Color& fill = Color(0, 0, 0, 0));

  bool SavePNG(const std::string& path) const;
  std::vector<uint8_t> EncodePNG() const;

  TextureFilter filter = TextureFilter::Linear;
  TextureWrap wrap = TextureWrap::Clamp;
  std::string name;

  // --- for the backend ---
  bool hasDirtyRows() const { return dirtyMin_ <= dirtyMax_; }
  int dirtyMin() const { return dirtyMin_; }
  int dirtyMax() const { return dirtyMax_; }
  int dirtyXMin() const { return dirtyXMin_; }  // columns touched within the dirty rows
  int dirtyXMax() const { return dirtyXMax_; }
  void ClearDirty() {
    dirtyMin_ = height_;
    dirtyMax_ = -1;
    dirtyXMin_ = width_;
    dirtyXMax_ = -1;
  }
  uint32_t version() const { return version_; }  // bumped by every write (draw-list hash)
  uint32_t gpuHandle = 0;                        // backend-owned id, 0 = not uploaded
  uint32_t gpuOwner = 0;                         // backend that made gpuHandle
  bool gpuSizeChanged = false;                   // storage must be reallocated

  Texture(int width, int height);  // use Create
  ~Texture();

 private:
  void MarkRows(int y0, int y1, int x0 = 0, int x1 = -1);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  int dirtyMin_ = 0;
  int dirtyMax_ = 0;
  int dirtyXMin_ = 0;
  int dirtyXMax_ = 0;
  uint32_t version_ = 1;
};

}  // namespace engine
