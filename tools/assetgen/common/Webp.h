// Sprite output: WebP, the format the app reads its generated pictures in.
//
// An opaque picture (a floor, a wall, a board: noisy textures that are most of the bytes)
// is stored lossy at kSpriteQuality, which no one can tell from the original on a phone;
// a picture with any transparency, and flat art (at most 256 colours) where that is no
// larger, are stored lossless, colours under transparent pixels kept exactly (the edge
// bleeding that keeps filtered edges clean).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

constexpr float kSpriteQuality = 90.0f;

// Encodes 8-bit RGBA pixels, rows top to bottom; throws std::runtime_error on failure.
std::vector<uint8_t> EncodePicture(int width, int height, const uint8_t* rgba);
// Writes PATH with its extension replaced by .webp (recipes name their files NAME.png);
// false when the file cannot be written.
bool WritePicture(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace assetgen
