// Pictures from the user's gallery as textures: the file is outside input, so it is read
// with a size cap, decoded by the guarded PNG decoder (sides up to Texture::kMaxSize) and
// scaled down, aspect kept, until its longer side fits `maxSize` (area averaging, so a
// large photo stays smooth). nullptr with a log line when the file is missing, too big,
// not a PNG or damaged.
//
//   engine::TexturePtr t = engine::LoadGalleryImage(path, 512);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

// Largest gallery file read into memory.
inline constexpr size_t kMaxGalleryFileBytes = size_t(64) << 20;

TexturePtr LoadGalleryImage(const std::string& path, int maxSize);
// The same from the file's bytes already in memory (at most kMaxGalleryFileBytes).
TexturePtr DecodeGalleryImage(const uint8_t* data, size_t size, int maxSize);
// The picture scaled down to fit maxSize on its longer side (the same texture when it
// already fits).
TexturePtr FitTexture(const TexturePtr& source, int maxSize);

}  // namespace engine
