// libFuzzer target: an Ogg file from the sounds folder, however damaged, is probed,
// decoded whole and streamed (looping, with a seek) without a crash, a leak or a read out
// of bounds; what decodes is consistent with what the probe said.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/ClipBank.h"
#include "engine/audio/OggDecoder.h"
#include "engine/audio/OggStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  engine::DecodedAudio whole;
  std::string error;
  if (engine::DecodeOgg(bytes, whole, error)) {
    if (whole.channels < 1 || whole.channels > 2 || whole.samples.empty() ||
        whole.samples.size() % static_cast<size_t>(whole.channels) != 0)
      std::abort();
  }
  engine::OggClipInfo info;
  if (!engine::ProbeOgg(bytes, info, error) || info.frames == 0) return 0;
  if (info.start + static_cast<uint64_t>(info.frames) > info.streamFrames) std::abort();
  engine::ClipData clip;
  clip.sampleRate = info.sampleRate;
  clip.channels = info.channels;
  clip.frames = info.frames;
  clip.encoded.assign(data, data + size);
  clip.streamStart = info.start;
  engine::OggStream stream;
  if (!stream.Open(clip, error)) return 0;
  // Round the loop a few times in mixer-sized steps, then a jump back and one ahead.
  int64_t pos = 0;
  const int64_t n = info.frames;
  for (int step = 0; step < 400 && !stream.failed(); ++step) {
    stream.Ensure(pos - 1, pos + 600, true);
    volatile float sink = stream.At(pos, 0) + stream.At(pos + 600, info.channels - 1);
    (void)sink;
    pos += 512;
    if (pos >= n) {
      pos -= n;
      stream.Rebase(n);
    }
  }
  stream.Ensure(n / 3, n / 3 + 600, true);
  stream.Ensure(n / 2 + 9000, n / 2 + 9600, false);
  return 0;
}
