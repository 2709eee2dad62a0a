#include "engine/audio/OggDecoder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {
namespace {

// The decoder, inside a bounded block of memory of its own: a damaged header that asks
// for millions of codebook entries runs out of room at once instead of being worked
// through for seconds. Closed when the scope ends.
struct Closer {
  stb_vorbis* v = nullptr;
  std::unique_ptr<char[]> arena;
  ~Closer() {
    if (v) stb_vorbis_close(v);
  }
};
constexpr int kArenaSizes[] = {256 << 10, 1 << 20, 4 << 20};

std::string DecoderError(int code) {
  switch (code) {
    case VORBIS_outofmem:
      return "damaged Vorbis headers (they ask for more memory than a clip needs)";
    case VORBIS_missing_capture_pattern:
    case VORBIS_invalid_first_page:
      return "not an Ogg Vorbis file";
    case VORBIS_unexpected_eof:
      return "the file ends inside its headers";
    case VORBIS_invalid_setup:
    case VORBIS_invalid_stream_structure_version:
    case VORBIS_invalid_stream:
    case VORBIS_invalid_api_mixing:
      return "damaged Vorbis headers";
    case VORBIS_feature_not_supported:
      return "a Vorbis feature this decoder lacks";
    default:
      return "unreadable Ogg Vorbis stream (decoder error " + std::to_string(code) + ")";
  }
}

// A comment's value when its key matches (keys are case-insensitive).
bool CommentValue(std::string_view comment, std::string_view key, uint32_t& value) {
  if (comment.size() <= key.size() || comment[key.size()] != '=') return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(comment[i])) != key[i]) return false;
  const std::string_view digits = comment.substr(key.size() + 1);
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

bool Open(std::span<const uint8_t> bytes, Closer& c, std::string& error) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    error = "file too large";
    return false;
  }
  int code = 0;
  for (int size : kArenaSizes) {
    c.arena.reset(new char[static_cast<size_t>(size)]);
    stb_vorbis_alloc alloc{c.arena.get(), size};
    c.v = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &code, &alloc);
    if (c.v) return true;
    if (code != VORBIS_outofmem) break;
  }
  error = DecoderError(code);
  return false;
}

bool Probe(Closer& c, OggClipInfo& info, std::string& error) {
  const stb_vorbis_info vi = stb_vorbis_get_info(c.v);
  if (vi.sample_rate < static_cast<unsigned>(kWavMinRate) || vi.sample_rate > static_cast<unsigned>(kWavMaxRate)) {
    error = "unsupported sample rate " + std::to_string(vi.sample_rate);
    return false;
  }
  if (vi.channels < 1) {
    error = "no channels";
    return false;
  }
  info.sampleRate = static_cast<int>(vi.sample_rate);
  info.channels = vi.channels == 1 ? 1 : 2;
  // A decoder in one block of memory: its setup at the front, its scratch at the back.
  info.decoderBytes = static_cast<size_t>(vi.setup_memory_required) +
                      std::max<size_t>(vi.setup_temp_memory_required, vi.temp_memory_required) + 4096;
  // The length from the last page; unknown (0) when no last page can be found, and then
  // only decoding tells.
  unsigned length = stb_vorbis_stream_length_in_samples(c.v);
  if (length == 0xffffffffu) length = 0;
  if (length > kWavMaxFrames) {
    error = "clip too long";
    return false;
  }
  info.streamFrames = length;
  info.start = 0;
  info.frames = length;
  info.hasLoop = false;
  const stb_vorbis_comment comments = stb_vorbis_get_comment(c.v);
  uint32_t loopStart = 0, loopLength = 0;
  bool haveStart = false, haveLength = false;
  for (int i = 0; i < comments.comment_list_length; ++i) {
    if (!comments.comment_list || !comments.comment_list[i]) continue;
    const std::string_view s(comments.comment_list[i]);
    haveStart = CommentValue(s, "LOOPSTART", loopStart) || haveStart;
    haveLength = CommentValue(s, "LOOPLENGTH", loopLength) || haveLength;
  }
  // A loop that does not fit the stream is ignored: the whole stream is the clip.
  if (haveStart && haveLength && loopLength > 0 && loopStart < length && loopLength <= length - loopStart) {
    info.start = loopStart;
    info.frames = loopLength;
    info.hasLoop = true;
  }
  // Back to the first audio frame: the length scan moved the read position.
  if (!stb_vorbis_seek_start(c.v)) {
    error = "damaged Vorbis stream";
    return false;
  }
  return true;
}

}  // namespace

bool ProbeOgg(std::span<const uint8_t> bytes, OggClipInfo& info, std::string& error) {
  info = OggClipInfo{};
  Closer c;
  return Open(bytes, c, error) && Probe(c, info, error);
}

bool DecodeOgg16(std::span<const uint8_t> bytes, OggClipInfo& info, std::vector<int16_t>& samples,
                 std::string& error) {
  info = OggClipInfo{};
  samples.clear();
  Closer c;
  if (!Open(bytes, c, error) || !Probe(c, info, error)) return false;
  const int ch = info.channels;
  // The stream's claimed length is not trusted for more than the first reservation.
  samples.reserve(static_cast<size_t>(std::min<uint32_t>(info.frames, 48000u * 60u)) * static_cast<size_t>(ch));
  constexpr int kChunkFrames = 4096;
  short chunk[kChunkFrames * 2];
  uint64_t at = 0;  // stream frame of chunk[0]
  const uint64_t from = info.start;
  const uint64_t to = info.frames > 0 ? static_cast<uint64_t>(info.start) + info.frames : kWavMaxFrames;
  while (at < to) {
    const int got = stb_vorbis_get_samples_short_interleaved(c.v, ch, chunk, kChunkFrames * ch);
    if (got <= 0) break;
    const uint64_t lo = std::max(at, from), hi = std::min(at + static_cast<uint64_t>(got), to);
    if (hi > lo)
      samples.insert(samples.end(), chunk + (lo - at) * static_cast<uint64_t>(ch),
                     chunk + (hi - at) * static_cast<uint64_t>(ch));
    at += static_cast<uint64_t>(got);
  }
  const uint64_t decoded = samples.size() / static_cast<size_t>(ch);
  if (decoded == 0) {
    samples.clear();
    error = "no audio could be decoded";
    return false;
  }
  if (info.frames == 0) {
    info.frames = static_cast<uint32_t>(decoded);
  } else if (decoded < info.frames) {
    // Shorter than its pages claim: a loop no longer fits, the rest is played as it is.
    info.frames = static_cast<uint32_t>(decoded);
    info.hasLoop = false;
    info.truncated = true;
  }
  return true;
}

bool DecodeOgg(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error) {
  out = DecodedAudio{};
  OggClipInfo info;
  std::vector<int16_t> pcm;
  if (!DecodeOgg16(bytes, info, pcm, error)) return false;
  out.sampleRate = info.sampleRate;
  out.channels = info.channels;
  out.truncated = info.truncated;
  out.samples.resize(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out.samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
  if (info.hasLoop) {
    out.hasLoop = true;
    out.loopStart = 0;
    out.loopEnd = out.frames();
  }
  return true;
}

}  // namespace engine
