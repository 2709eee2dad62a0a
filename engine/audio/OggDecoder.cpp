/*
 * Decodes Ogg Vorbis held in memory by giving libvorbisfile callbacks that read an OggMemory like
 * a file. OpenOgg checks the format and works out the clip's length and loop; the other functions
 * build on it. ProbeOgg stops after that step, DecodeOgg16 decodes the clip's range to 16-bit
 * samples, and DecodeOgg converts those to float. The library keeps a pointer to the OggMemory, so
 * it must stay in place until the decoder is closed.
 */
#include "engine/audio/OggDecoder.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

namespace engine {
namespace {

// Like fread, this counts whole items: with 10 bytes left, an item size of 4 and a count of 5, it
// copies 8 bytes and returns 2.
size_t Read(void* ptr, size_t size, size_t count, void* source) {
  auto* m = static_cast<OggMemory*>(source);
  if (size == 0 || m->pos >= m->size) return 0;
  const size_t n = std::min(count, (m->size - m->pos) / size);
  std::memcpy(ptr, m->data + m->pos, n * size);
  m->pos += n * size;
  return n;
}

int Seek(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<OggMemory*>(source);
  const int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                            : static_cast<int64_t>(m->size);
  const int64_t to = base + offset;
  // The position just past the last byte is allowed, since the library seeks to the end to find
  // the length. A refused seek leaves pos unchanged.
  if (to < 0 || to > static_cast<int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long Tell(void* source) { return static_cast<long>(static_cast<OggMemory*>(source)->pos); }

// There is no close callback because the bytes belong to the caller; ov_clear frees only the
// decoder's own state.
const ov_callbacks kCallbacks{&Read, &Seek, nullptr, &Tell};

std::string OpenError(int code) {
  switch (code) {
    case OV_ENOTVORBIS:
      return "not an Ogg Vorbis file";
    case OV_EREAD:
      return "the file ends inside its headers";
    case OV_EVERSION:
      return "an unsupported Vorbis version";
    case OV_EBADHEADER:
      return "damaged Vorbis headers";
    default:
      return "unreadable Ogg Vorbis stream (decoder error " + std::to_string(code) + ")";
  }
}

// A comment's value when its key matches (keys are case-insensitive).
bool CommentValue(std::string_view comment, std::string_view key, uint32_t& value) {
  // The length test comes first so that the '=' lookup stays inside the comment. The key must be
  // passed in upper case, as only the comment's side is converted.
  if (comment.size() <= key.size() || comment[key.size()] != '=') return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(comment[i])) != key[i]) return false;
  const std::string_view digits = comment.substr(key.size() + 1);
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole value must be a number that fits: "4410" passes, while an empty value, "4410x" or an
  // overflow does not.
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

// Closes the decoder when the scope ends.
struct Closer {
  OggVorbis_File file;
  // Set only after OpenOgg succeeds. A failed open has already released its state and must not be
  // cleared again.
  bool open = false;
  ~Closer() {
    if (open) ov_clear(&file);
  }
};

}  // namespace

// On success the caller owns the open decoder and must call ov_clear; on failure nothing is left
// to close.
bool OpenOgg(OggMemory& memory, OggVorbis_File& file, OggClipInfo& info, std::string& error) {
  info = OggClipInfo{};
  if (memory.size < 4 || std::memcmp(memory.data, "OggS", 4) != 0) {
    error = "not an Ogg Vorbis file";
    return false;
  }
  memory.pos = 0;
  const int code = ov_open_callbacks(&memory, &file, nullptr, 0, kCallbacks);
  if (code != 0) {
    error = OpenError(code);
    return false;
  }
  auto fail = [&](std::string why) {
    ov_clear(&file);
    error = std::move(why);
    return false;
  };
  // With a single stream, one sample rate and channel count hold for the entire file.
  if (ov_streams(&file) != 1) return fail("chained streams are not supported");
  const vorbis_info* vi = ov_info(&file, -1);
  if (!vi) return fail("damaged Vorbis headers");
  if (vi->rate < kWavMinRate || vi->rate > kWavMaxRate)
    return fail("unsupported sample rate " + std::to_string(vi->rate));
  if (vi->channels < 1 || vi->channels > 2) return fail("unsupported channel count " + std::to_string(vi->channels));
  info.sampleRate = static_cast<int>(vi->rate);
  info.channels = vi->channels;
  // The length from the last page's position; unknown (0) when the file has none that
  // can be trusted, and then only decoding tells.
  const ogg_int64_t total = ov_pcm_total(&file, -1);
  // A negative total is the library's error result and ends up as length 0 below.
  if (total > static_cast<ogg_int64_t>(kWavMaxFrames)) return fail("clip too long");
  const uint32_t length = total > 0 ? static_cast<uint32_t>(total) : 0;
  info.streamFrames = length;
  info.frames = length;
  if (const vorbis_comment* vc = ov_comment(&file, -1)) {
    uint32_t loopStart = 0, loopLength = 0;
    bool haveStart = false, haveLength = false;
    for (int i = 0; i < vc->comments; ++i) {
      if (!vc->user_comments || !vc->user_comments[i] || !vc->comment_lengths) continue;
      const std::string_view s(vc->user_comments[i], static_cast<size_t>(std::max(0, vc->comment_lengths[i])));
      // The call stands before the ||, so it still runs when a value was already found, and a
      // later valid comment replaces an earlier one.
      haveStart = CommentValue(s, "LOOPSTART", loopStart) || haveStart;
      haveLength = CommentValue(s, "LOOPLENGTH", loopLength) || haveLength;
    }
    // A loop that does not fit the stream is ignored: the whole stream is the clip.
    if (haveStart && haveLength && loopLength > 0 && loopStart < length && loopLength <= length - loopStart) {
      // The clip becomes the loop alone. With 100000 stream frames, start 20000 and length 80000
      // just fit, and the first 20000 frames are left out. The fit test subtracts instead of
      // adding, so large tag values cannot wrap around.
      info.start = loopStart;
      info.frames = loopLength;
      info.hasLoop = true;
    }
  }
  return true;
}

bool ProbeOgg(std::span<const uint8_t> bytes, OggClipInfo& info, std::string& error) {
  OggMemory memory{bytes.data(), bytes.size(), 0};
  Closer c;
  c.open = OpenOgg(memory, c.file, info, error);
  return c.open;
}

bool DecodeOgg16(std::span<const uint8_t> bytes, OggClipInfo& info, std::vector<int16_t>& samples, std::string& error) {
  samples.clear();
  OggMemory memory{bytes.data(), bytes.size(), 0};
  Closer c;
  c.open = OpenOgg(memory, c.file, info, error);
  if (!c.open) return false;
  const int ch = info.channels;
  // The stream's claimed length is not trusted for more than the first reservation.
  samples.reserve(static_cast<size_t>(std::min<uint32_t>(info.frames, 48000u * 60u)) * static_cast<size_t>(ch));
  constexpr int kChunkFrames = 4096;
  int16_t chunk[kChunkFrames * 2];
  uint64_t at = 0;  // stream frame of chunk[0]
  const uint64_t from = info.start;
  // With an unknown length, decoding runs until the data ends or the frame limit is reached.
  const uint64_t to = info.frames > 0 ? static_cast<uint64_t>(info.start) + info.frames : kWavMaxFrames;
  int holes = 0;
  while (at < to) {
    int link = 0;
    // The arguments ask for little-endian, 16-bit, signed samples. The result is a byte count,
    // often less than the buffer: 4096 bytes of stereo are 1024 frames.
    const long got = ov_read(&c.file, reinterpret_cast<char*>(chunk), static_cast<int>(sizeof(chunk)), 0, 2, 1, &link);
    // Up to 63 holes are skipped; the next one falls through to the break, so a badly damaged file
    // ends early with what was decoded.
    if (got == OV_HOLE && ++holes < 64) continue;  // a damaged page: the decoder carries on after it
    if (got <= 0) break;
    const uint64_t n = static_cast<uint64_t>(got) / (2u * static_cast<uint64_t>(ch));
    // Only the overlap with the clip is kept. For a chunk of 1024 frames at 4000 and a clip
    // starting at 4500, frames 4500 to 5023 are copied, from offset 500 in the chunk.
    const uint64_t lo = std::max(at, from), hi = std::min(at + n, to);
    if (hi > lo)
      samples.insert(samples.end(), chunk + (lo - at) * static_cast<uint64_t>(ch),
                     chunk + (hi - at) * static_cast<uint64_t>(ch));
    at += n;
  }
  const uint64_t decoded = samples.size() / static_cast<size_t>(ch);
  if (decoded == 0) {
    samples.clear();
    error = "no audio could be decoded";
    return false;
  }
  // The count now matches the samples really present, which callers rely on when indexing them.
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
    // The samples already begin at the loop start, so the loop spans the whole buffer rather than
    // the tag's stream positions.
    out.loopStart = 0;
    out.loopEnd = out.frames();
  }
  return true;
}

}  // namespace engine
