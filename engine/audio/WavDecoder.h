// WAV decoding to float PCM.
//
// Accepts RIFF/WAVE with PCM (8-bit unsigned, 16/24/32-bit signed), IEEE float (32/64)
// and the extensible format wrapping either. One or two channels are kept as they are;
// more are folded to stereo (even channels left, odd right). A "smpl" chunk's first loop
// is reported (assetgen marks its loops this way). A data chunk shorter than its header
// claims is decoded as far as it goes and flagged `truncated`.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct DecodedAudio {
  int sampleRate = 0;
  int channels = 0;            // 1 or 2 after decoding
  std::vector<float> samples;  // interleaved, -1..1
  bool hasLoop = false;        // a sampler loop was marked in the file
  uint32_t loopStart = 0;      // frames; end exclusive
  uint32_t loopEnd = 0;
  bool truncated = false;
  uint32_t frames() const {
    return channels > 0 ? static_cast<uint32_t>(samples.size() / static_cast<size_t>(channels)) : 0;
  }
};

// Limits that keep hostile headers from asking for absurd work.
inline constexpr int kWavMinRate = 1000;
inline constexpr int kWavMaxRate = 384000;
inline constexpr uint32_t kWavMaxFrames = 48000u * 60u * 20u;  // twenty minutes at 48 kHz

// False with a one-line reason in `error` when the bytes are not a usable WAV file.
bool DecodeWav(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);

// 16-bit PCM encoding (tests and tools); the loop, when set, is written as a "smpl" chunk.
std::vector<uint8_t> EncodeWav16(const DecodedAudio& audio);

}  // namespace engine
