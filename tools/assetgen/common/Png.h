// PNG output for the sprite generators (one copy of the encoder for all of them).
#pragma once
#include <cstdint>
#include <string>

namespace assetgen {

// Writes 8-bit RGBA pixels, rows top to bottom; false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgba);

}  // namespace assetgen
