// Ogg Vorbis output for the sound generators (libvorbisenc).
//
// Clips are encoded at a fixed VBR quality with a fixed stream serial, so the same
// samples give the same bytes. A loop is written with a copy of its last `pad` frames
// in front and of its first `pad` frames behind it, and the comments LOOPSTART=pad and
// LOOPLENGTH=frames: the codec then sees the loop's own neighbours on both sides of the
// seam, and the decoder cuts the loop out exactly, so the join stays seamless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct OggOptions {
  float quality = 0.2f;  // libvorbis VBR quality, -0.1 .. 1
  bool loop = false;
  int loopPad = 2048;  // frames of context written on each side of a loop
};

// Encodes mono samples (-1..1) at `rate` Hz; throws std::runtime_error on failure.
std::vector<uint8_t> EncodeOgg(const std::vector<float>& mono, int rate, const OggOptions& options);
// Encodes and writes `path`; throws std::runtime_error when it cannot be written.
void WriteOgg(const std::string& path, const std::vector<float>& mono, int rate, const OggOptions& options);

}  // namespace assetgen
