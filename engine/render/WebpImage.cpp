// WebP pictures: the generated sprites are stored as WebP (lossy for opaque textures,
// lossless where a sprite has transparency), decoded with libwebp.
#include <webp/decode.h>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace engine {

TexturePtr Texture::DecodeWebP(const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > (1u << 30)) {
    LogError("WebP data is empty or too large");
    return nullptr;
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
    LogError("WebP could not be read: not a WebP picture, or damaged");
    return nullptr;
  }
  const int w = config.input.width, h = config.input.height;
  if (w <= 0 || h <= 0 || w > kMaxSize || h > kMaxSize) {
    LogError("WebP picture size ", w, "x", h, " is not valid (1..", kMaxSize, ")");
    return nullptr;
  }
  if (config.input.has_animation) {
    LogError("WebP could not be read: an animation, not a picture");
    return nullptr;
  }
  config.output.colorspace = MODE_RGBA;
  config.options.flip = 1;  // textures keep the bottom row first
  const VP8StatusCode status = WebPDecode(data, size, &config);
  TexturePtr t;
  if (status == VP8_STATUS_OK && config.output.u.RGBA.stride == w * 4)
    t = FromPixels(w, h, config.output.u.RGBA.rgba);
  else
    LogError("WebP could not be decoded (status ", static_cast<int>(status), ")");
  WebPFreeDecBuffer(&config.output);
  return t;
}

TexturePtr Texture::LoadWebP(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(path, bytes, &why)) {
    LogError("WebP file ", path, " ", why);
    return nullptr;
  }
  auto t = DecodeWebP(bytes.data(), bytes.size());
  if (!t) {
    LogError("WebP file could not be loaded: ", path);
    return nullptr;
  }
  t->sourcePath_ = path;  // where its pixels are read again once dropped after upload
  return t;
}

}  // namespace engine
