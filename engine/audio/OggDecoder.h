// Ogg Vorbis clips: probing, whole decoding, and the stream decoder the mixer pulls from.
//
// A clip file may mark a loop with the comments LOOPSTART and LOOPLENGTH (frames): the
// clip is then that stretch of the stream, and what lies around it is context that only
// the codec sees (assetgen writes the loop's own tail before it and its head after it,
// so the seam decodes as cleanly as the rest). Without the marks the clip is the whole
// stream. Decoding is libvorbisfile's, reading from memory.
//
// Files are refused with a one-line reason: not Ogg Vorbis, damaged headers, chained
// streams, more than two channels, a rate outside kWavMinRate..kWavMaxRate, more than
// kWavMaxFrames frames, or no audio at all. A file cut short plays as far as it goes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/WavDecoder.h"

struct OggVorbis_File;

namespace engine {

struct OggClipInfo {
  int sampleRate = 0;
  int channels = 0;           // 1 or 2
  uint32_t streamFrames = 0;  // frames in the whole stream (0: unknown until decoded)
  uint32_t start = 0;         // first frame of the clip in the stream
  uint32_t frames = 0;        // frames of the clip (0: unknown until decoded)
  bool hasLoop = false;       // the file marks its clip as a loop
  bool truncated = false;     // fewer frames decoded than the stream claims
};

// Bytes a decoder reads from; they must outlive it.
struct OggMemory {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};
// Opens `file` over `memory` and reads what the clip is (the caller ov_clear()s it after
// a true return); false with a reason, and nothing left open, when the file is unusable.
bool OpenOgg(OggMemory& memory, OggVorbis_File& file, OggClipInfo& info, std::string& error);

// Reads the headers and the length; false with a reason when the file is unusable.
bool ProbeOgg(std::span<const uint8_t> bytes, OggClipInfo& info, std::string& error);
// Decodes the clip (the loop's stretch when one is marked) to 16-bit samples.
bool DecodeOgg16(std::span<const uint8_t> bytes, OggClipInfo& info, std::vector<int16_t>& samples, std::string& error);
// The same as floats in -1..1, with the loop reported as loopStart 0, loopEnd frames.
bool DecodeOgg(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error);

}  // namespace engine
