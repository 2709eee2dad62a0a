// Texture: CPU pixels, dirty-row tracking, PNG decode / encode through stb.
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/render/GpuRelease.h"

namespace engine {

// Keeps a picture's rows in CPU memory, bottom row first, together with one rectangle that bounds
// the pixels changed since the last ClearDirty. PNG bytes pass a chunk check and a size check
// before stb decodes them, and the rows are then flipped; encoding flips them back. Writes end in
// MarkRows, which widens the rectangle, raises the version and cancels a planned drop of the CPU
// copy. After UploadedWhole has freed that copy, code that needs the old pixels must call
// EnsurePixels first, while Fill and Resize rebuild the buffer without reading the file.
uint32_t PackRGBA8(const Color& c) {
  // Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 becomes 127.5 + 0.5 = 128,
  // and 1.0 still ends at 255.
  auto ch = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f + 0.5f); };
  return ch(c.r) | (ch(c.g) << 8) | (ch(c.b) << 16) | (ch(c.a) << 24);
}

Color UnpackRGBA8(uint32_t v) {
  constexpr float k = 1.0f / 255.0f;
  return Color(float(v & 0xff) * k, float((v >> 8) & 0xff) * k, float((v >> 16) & 0xff) * k, float(v >> 24) * k);
}

// Does not check the size; the factories call ValidSize first. The zeroed pixels are all marked
// dirty, so a first upload covers the whole picture.
Texture::Texture(int width, int height, TextureFormat format) : width_(width), height_(height), format_(format) {
  pixels_.assign(byteSize(), 0);
  dirtyMin_ = 0;
  dirtyMax_ = height - 1;
  dirtyXMin_ = 0;
  dirtyXMax_ = width - 1;
}

Texture::~Texture() {
  // Handle 0 means nothing was uploaded. The owner goes along so that the release can be matched
  // to the backend that made the handle.
  if (gpuHandle) ReleaseGpuTexture(gpuOwner, gpuHandle);
}

static bool ValidSize(int w, int h) {
  if (w <= 0 || h <= 0 || w > Texture::kMaxSize || h > Texture::kMaxSize) {
    LogError("texture size ", w, "x", h, " is not valid (1..", Texture::kMaxSize, ")");
    return false;
  }
  return true;
}

TexturePtr Texture::Create(int width, int height, const Color& fill) {
  if (!ValidSize(width, height)) return nullptr;
  auto t = std::make_shared<Texture>(width, height);
  t->Fill(fill);
  return t;
}

TexturePtr Texture::CreateAlpha8(int width, int height) {
  if (!ValidSize(width, height)) return nullptr;
  return std::make_shared<Texture>(width, height, TextureFormat::Alpha8);
}

// Needs width * height * 4 readable bytes and copies them, so the caller keeps its buffer.
TexturePtr Texture::FromPixels(int width, int height, const uint8_t* rgba) {
  if (!ValidSize(width, height) || !rgba) return nullptr;
  auto t = std::make_shared<Texture>(width, height);
  std::memcpy(t->pixels_.data(), rgba, t->pixels_.size());
  return t;
}

namespace {
// Walks a PNG's chunks: every chunk must fit in the bytes that are there. The decoder
// trusts a chunk's stated length when it grows its buffers, so a few damaged bytes could
// otherwise ask for gigabytes.
bool PngChunksFit(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
  size_t at = 8;
  // A chunk takes at least 12 bytes: 4 for the length, 4 for the type and 4 for the checksum.
  while (at + 12 <= size) {
    uint32_t len =
        (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) | (uint32_t(data[at + 2]) << 8) | data[at + 3];
    // Subtracting from the bytes left, instead of adding to at, cannot overflow for a huge length;
    // the loop condition keeps the right side from going below zero.
    if (len > size - at - 12) return false;
    bool end = std::memcmp(data + at + 4, "IEND", 4) == 0;
    at += 12 + size_t(len);
    // Bytes after IEND are not looked at. Running out of data before IEND counts as truncated.
    if (end) return true;
  }
  return false;
}
}  // namespace

namespace {
// Decodes PNG bytes into RGBA rows, bottom row first; false (logged) when they are not a
// readable picture of a valid size.
bool DecodeRows(const uint8_t* data, size_t size, int& w, int& h, std::vector<uint8_t>& out) {
  // The upper limit also keeps size within the int that stb takes.
  if (!data || size == 0 || size > (1u << 30)) {
    LogError("PNG data is empty or too large");
    return false;
  }
  if (!PngChunksFit(data, size)) {
    LogError("PNG could not be read: not a PNG, or truncated or damaged");
    return false;
  }
  int n = 0;
  // Reads just the header first, so an oversized picture is refused before its pixels are decoded.
  if (!stbi_info_from_memory(data, int(size), &w, &h, &n)) {
    LogError("PNG could not be read: ", stbi_failure_reason());
    return false;
  }
  if (!ValidSize(w, h)) return false;
  // The final 4 asks for RGBA whatever the file holds; n receives the file's own channel count.
  stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &n, 4);
  if (!px) {
    LogError("PNG could not be decoded: ", stbi_failure_reason());
    return false;
  }
  size_t row = size_t(w) * 4;
  out.resize(row * size_t(h));
  for (int y = 0; y < h; ++y)  // files store the top row first
    std::memcpy(out.data() + size_t(y) * row, px + size_t(h - 1 - y) * row, row);
  stbi_image_free(px);
  return true;
}
}  // namespace

TexturePtr Texture::DecodePNG(const uint8_t* data, size_t size) {
  int w = 0, h = 0;
  std::vector<uint8_t> rows;
  if (!DecodeRows(data, size, w, h, rows)) return nullptr;
  // Starts at 1x1 so that no full-size buffer is zeroed just to be replaced by the decoded rows.
  // The new size must be set before ClearDirty, which takes its empty bounds from it.
  auto t = std::make_shared<Texture>(1, 1);
  t->width_ = w;
  t->height_ = h;
  t->pixels_ = std::move(rows);
  t->ClearDirty();
  t->MarkRows(0, h - 1);
  return t;
}

TexturePtr Texture::LoadPNG(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(path, bytes, &why)) {
    LogError("PNG file ", path, " ", why);
    return nullptr;
  }
  auto t = DecodePNG(bytes.data(), bytes.size());
  if (!t) {
    LogError("PNG file could not be loaded: ", path);
    return nullptr;
  }
  // Having a source path is what lets DropPixelsAfterUpload take effect, and it is the file
  // ReloadPixels reads.
  t->sourcePath_ = path;
  return t;
}

void Texture::UploadedWhole() {
  // Rows still dirty mean the GPU lacks the latest pixels, so the caller has to clear the dirty
  // state before this call can free anything.
  if (!dropAfterUpload_ || pixelsDropped_ || hasDirtyRows()) return;
  // Swapping with an empty vector releases the memory; clear() would keep the capacity.
  std::vector<uint8_t>().swap(pixels_);
  pixelsDropped_ = true;
}

void Texture::ReloadPixels() const {
  // Cleared before the read, so a failed reload is not tried again on every access.
  pixelsDropped_ = false;
  dropAfterUpload_ = false;  // read back once: it keeps its copy from now on
  std::vector<uint8_t> bytes;
  std::string why;
  int w = 0, h = 0;
  const bool read = ReadFileBytes(sourcePath_, bytes, &why);
  // The first bytes choose the decoder, not the file extension. A decoded picture is accepted only
  // at the size this texture already has.
  if (read && bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {  // a WebP sprite
    TexturePtr again = DecodeWebP(bytes.data(), bytes.size());
    if (again && again->width_ == width_ && again->height_ == height_) {
      pixels_ = std::move(again->pixels_);
      return;
    }
  } else if (read && DecodeRows(bytes.data(), bytes.size(), w, h, pixels_) && w == width_ && h == height_) {
    return;
  }
  LogError("texture ", name, ": its pixels could not be read again from ", sourcePath_, "; it reads as transparent");
  // A PNG of another size may already have filled pixels_, so the buffer is put back to the
  // expected length as well as zeroed.
  pixels_.assign(byteSize(), 0);
}

std::vector<uint8_t> Texture::EncodePNG() const {
  std::vector<uint8_t> out;
  // Captures nothing, so it converts to the plain function pointer stb needs; the output vector
  // travels through ctx.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<uint8_t>*>(ctx);
    v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  EnsurePixels();
  std::vector<uint8_t> expanded;
  const uint8_t* rgba = pixels_.data();
  // stb is given four channels, so each alpha byte becomes a white pixel: 200 turns into 255, 255,
  // 255, 200.
  if (format_ == TextureFormat::Alpha8) {
    expanded.resize(size_t(width_) * size_t(height_) * 4);
    for (size_t i = 0; i < pixels_.size(); ++i) {
      expanded[i * 4] = expanded[i * 4 + 1] = expanded[i * 4 + 2] = 255;
      expanded[i * 4 + 3] = pixels_[i];
    }
    rgba = expanded.data();
  }
  int stride = width_ * 4;
  // Bottom row first in memory: hand stb the last row with a negative stride.
  const uint8_t* last = rgba + size_t(height_ - 1) * size_t(stride);
  stbi_write_png_to_func(sink, &out, width_, height_, 4, last, -stride);
  return out;
}

bool Texture::SavePNG(const std::string& path) const {
  std::vector<uint8_t> bytes = EncodePNG();
  std::ofstream out(path, std::ios::binary);
  if (bytes.empty() || !out) {
    LogError("PNG file could not be written: ", path);
    return false;
  }
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

uint32_t Texture::GetPixel32(int x, int y) const {
  EnsurePixels();
  // Out-of-range reads repeat the edge pixel, which GetPixelBilinear relies on at the borders.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const size_t at = size_t(y) * size_t(width_) + size_t(x);
  if (format_ == TextureFormat::Alpha8) return 0x00ffffffu | (uint32_t(pixels_[at]) << 24);
  uint32_t v;
  std::memcpy(&v, pixels_.data() + at * 4, 4);
  return v;
}

Color Texture::GetPixel(int x, int y) const { return UnpackRGBA8(GetPixel32(x, y)); }

Color Texture::GetPixelBilinear(float u, float v) const {
  // Pixel centres lie at half steps, hence the 0.5. With width 4, u = 0.5 gives fx = 1.5, an even
  // mix of columns 1 and 2. At u = 0, fx = -0.5 and floor gives column -1, which GetPixel clamps
  // to 0.
  float fx = u * float(width_) - 0.5f, fy = v * float(height_) - 0.5f;
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - float(x0), ty = fy - float(y0);
  Color a = glm::mix(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
  Color b = glm::mix(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
  return glm::mix(a, b, ty);
}

// Grows a single bounding rectangle, so distant writes also cover what lies between: pixels (2, 5)
// and (9, 1) give columns 2..9, rows 1..5. A negative x1 stands for the last column.
void Texture::MarkRows(int y0, int y1, int x0, int x1) {
  if (x1 < 0) x1 = width_ - 1;
  dirtyMin_ = std::min(dirtyMin_, y0);
  dirtyMax_ = std::max(dirtyMax_, y1);
  dirtyXMin_ = std::min(dirtyXMin_, x0);
  dirtyXMax_ = std::max(dirtyXMax_, x1);
  dropAfterUpload_ = false;  // written: the file no longer holds this picture
  ++version_;
}

void Texture::SetPixel32(int x, int y, uint32_t rgba) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  EnsurePixels();
  if (format_ == TextureFormat::Alpha8) {
    // Alpha is the highest byte of the packed value, so it is the fourth in memory on a
    // little-endian machine.
    SetAlpha8(x, y, 1, 1, reinterpret_cast<const uint8_t*>(&rgba) + 3);
    return;
  }
  uint8_t* p = pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
  // Writing the same value again leaves the dirty rectangle and the version alone.
  if (std::memcmp(p, &rgba, 4) == 0) return;
  std::memcpy(p, &rgba, 4);
  MarkRows(y, y, x, x);
}

void Texture::SetPixel(int x, int y, const Color& c) { SetPixel32(x, y, PackRGBA8(c)); }

void Texture::SetPixels32(int x, int y, int w, int h, const uint32_t* rgba) {
  if (!rgba || w <= 0 || h <= 0) return;
  // Clips to the picture while the source keeps its full row length w: x = -2 with w = 5 writes
  // columns 0..2 from source columns 2..4.
  int x0 = std::max(x, 0), x1 = std::min(x + w, width_);
  int y0 = std::max(y, 0), y1 = std::min(y + h, height_);
  if (x0 >= x1 || y0 >= y1) return;
  EnsurePixels();
  if (format_ == TextureFormat::Alpha8) {
    std::vector<uint8_t> alpha(size_t(w) * size_t(h));
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(rgba[i] >> 24);
    // Passes the unclipped rectangle because alpha holds all w * h values; SetAlpha8 does its own
    // clipping.
    SetAlpha8(x, y, w, h, alpha.data());
    return;
  }
  size_t bytes = size_t(x1 - x0) * 4;
  // Only rows whose content really changes become dirty: a caller writing the whole
  // picture back after stamping a few pixels uploads only the stamped rows.
  for (int row = y0; row < y1; ++row) {
    const uint32_t* src = rgba + size_t(row - y) * size_t(w) + size_t(x0 - x);
    uint8_t* dst = pixels_.data() + (size_t(row) * size_t(width_) + size_t(x0)) * 4;
    if (std::memcmp(dst, src, bytes) == 0) continue;
    std::memcpy(dst, src, bytes);
    MarkRows(row, row, x0, x1 - 1);
  }
}

void Texture::SetAlpha8(int x, int y, int w, int h, const uint8_t* alpha) {
  if (format_ != TextureFormat::Alpha8 || !alpha || w <= 0 || h <= 0) return;
  int x0 = std::max(x, 0), x1 = std::min(x + w, width_);
  int y0 = std::max(y, 0), y1 = std::min(y + h, height_);
  if (x0 >= x1 || y0 >= y1) return;
  EnsurePixels();
  size_t bytes = size_t(x1 - x0);
  for (int row = y0; row < y1; ++row) {
    const uint8_t* src = alpha + size_t(row - y) * size_t(w) + size_t(x0 - x);
    uint8_t* dst = pixels_.data() + size_t(row) * size_t(width_) + size_t(x0);
    // Compares the clipped part of each row, so an unchanged row does not widen the dirty
    // rectangle.
    if (std::memcmp(dst, src, bytes) == 0) continue;
    std::memcpy(dst, src, bytes);
    MarkRows(row, row, x0, x1 - 1);
  }
}

void Texture::Fill(const Color& c) {
  // Every byte is overwritten, so a dropped copy needs no reload from the file, just its storage
  // back.
  pixelsDropped_ = false;
  pixels_.resize(byteSize());
  uint32_t v = PackRGBA8(c);
  if (format_ == TextureFormat::Alpha8) {
    std::memset(pixels_.data(), int(v >> 24), pixels_.size());
    MarkRows(0, height_ - 1);
    return;
  }
  for (size_t i = 0; i < pixels_.size(); i += 4) std::memcpy(pixels_.data() + i, &v, 4);
  MarkRows(0, height_ - 1);
}

// Clamping y1 to at least y0 means one row or more is marked: EditRows(5, 3) on a taller picture
// opens row 5. The pointer starts at row y0, unlike the one from EditRect.
uint8_t* Texture::EditRows(int y0, int y1) {
  y0 = std::clamp(y0, 0, height_ - 1);
  y1 = std::clamp(y1, y0, height_ - 1);
  EnsurePixels();
  MarkRows(y0, y1);
  return pixels_.data() + size_t(y0) * size_t(width_) * size_t(bytesPerPixel());
}

uint8_t* Texture::EditRect(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_ - 1);
  y1 = std::min(y1, height_ - 1);
  if (x0 > x1 || y0 > y1) return nullptr;
  EnsurePixels();
  // Marked before the caller writes, since later writes through the pointer cannot be seen here.
  // Pixel (x, y) lies at (y * width + x) * bytesPerPixel() from the returned pointer.
  MarkRows(y0, y1, x0, x1);
  return pixels_.data();
}

void Texture::Resize(int width, int height, const Color& fill) {
  // A refused size leaves the texture as it was.
  if (!ValidSize(width, height)) return;
  width_ = width;
  height_ = height;
  pixelsDropped_ = false;
  // The file no longer matches this picture, and without a path DropPixelsAfterUpload has no
  // effect.
  sourcePath_.clear();
  pixels_.assign(byteSize(), 0);
  gpuSizeChanged = true;
  // Old bounds could reach past a smaller picture: after shrinking from 100 rows to 50, a
  // dirtyMax_ of 99 would survive the max in MarkRows. Fill then marks the new area.
  ClearDirty();
  Fill(fill);
}

}  // namespace engine
