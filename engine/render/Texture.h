// Texture: an RGBA8 (or single-channel alpha) picture whose CPU copy is the truth.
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
//
// A picture loaded from a file may give up its CPU copy once it is on the GPU
// (DropPixelsAfterUpload): any later read or write, or a new GPU copy, decodes the file
// again first and keeps the copy from then on. Only the memory changes, never a pixel.
//
// Alpha8 pictures hold one byte per pixel and read as white with that byte as alpha (the
// glyph atlas): GetPixel32 gives 0x00ffffff | a << 24 and writes keep only the alpha.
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
enum class TextureFormat : uint8_t { RGBA8, Alpha8 };

// Packs a 0..1 colour into RGBA8 (r in the lowest byte, the order bytes lie in memory).
uint32_t PackRGBA8(const Color& c);
Color UnpackRGBA8(uint32_t rgba);

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // Largest side accepted from files and callers; larger requests fail with a log line.
  static constexpr int kMaxSize = 8192;

  static TexturePtr Create(int width, int height, const Color& fill = Color(0, 0, 0, 0));
  static TexturePtr CreateAlpha8(int width, int height);                     // every pixel white, alpha 0
  static TexturePtr FromPixels(int width, int height, const uint8_t* rgba);  // bottom row first
  static TexturePtr LoadPNG(const std::string& path);
  static TexturePtr DecodePNG(const uint8_t* data, size_t size);  // outside input: never crashes
  // WebP, lossy or lossless (the generated sprites; engine/render/WebpImage.cpp).
  static TexturePtr LoadWebP(const std::string& path);
  static TexturePtr DecodeWebP(const uint8_t* data, size_t size);  // outside input: never crashes

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  int bytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }
  // Rows of width() * bytesPerPixel() bytes, bottom row first.
  const uint8_t* pixels() const {
    EnsurePixels();
    return pixels_.data();
  }
  size_t byteSize() const { return size_t(width_) * size_t(height_) * size_t(bytesPerPixel()); }

  // Reads clamp coordinates to the picture.
  Color GetPixel(int x, int y) const;
  uint32_t GetPixel32(int x, int y) const;
  Color GetPixelBilinear(float u, float v) const;
  // Writes ignore pixels outside the picture.
  void SetPixel(int x, int y, const Color& c);
  void SetPixel32(int x, int y, uint32_t rgba);
  void SetPixels32(int x, int y, int w, int h, const uint32_t* rgba);  // w*h values, bottom row first
  // Alpha8 only: w*h bytes, bottom row first; ignored on an RGBA8 picture.
  void SetAlpha8(int x, int y, int w, int h, const uint8_t* alpha);
  void Fill(const Color& c);
  // Direct write access to rows y0..y1 (inclusive); marks them dirty.
  uint8_t* EditRows(int y0, int y1);
  // Direct write access to the rectangle x0..x1, y0..y1 (inclusive, clamped to the
  // picture); marks only that rectangle dirty. Returns the picture's first byte (rows of
  // width() * bytesPerPixel() bytes, bottom row first), or nullptr when the rectangle
  // misses it.
  uint8_t* EditRect(int x0, int y0, int x1, int y1);
  void Resize(int width, int height, const Color& fill = Color(0, 0, 0, 0));

  bool SavePNG(const std::string& path) const;
  std::vector<uint8_t> EncodePNG() const;  // RGBA (an Alpha8 picture as white with alpha)

  // The file this picture was loaded from (empty when made in memory).
  const std::string& sourcePath() const { return sourcePath_; }
  // Lets the backend free the CPU copy after the next full upload; only for a picture
  // loaded from a file (else ignored).
  void DropPixelsAfterUpload() { dropAfterUpload_ = !sourcePath_.empty(); }
  bool hasPixels() const { return !pixelsDropped_; }  // false while only the GPU has them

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
  // Backend, after uploading the whole picture: frees the CPU copy when allowed.
  void UploadedWhole();

  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8);  // use Create
  ~Texture();

 private:
  void MarkRows(int y0, int y1, int x0 = 0, int x1 = -1);
  // Brings a dropped CPU copy back from the source file (transparent when the file is
  // gone or changed, with a log line).
  void EnsurePixels() const {
    if (pixelsDropped_) ReloadPixels();
  }
  void ReloadPixels() const;

  int width_ = 0;
  int height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA8;
  mutable std::vector<uint8_t> pixels_;
  std::string sourcePath_;
  mutable bool dropAfterUpload_ = false;
  mutable bool pixelsDropped_ = false;
  int dirtyMin_ = 0;
  int dirtyMax_ = 0;
  int dirtyXMin_ = 0;
  int dirtyXMax_ = 0;
  uint32_t version_ = 1;
};

}  // namespace engine
