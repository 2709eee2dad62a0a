/*
 * Turns WAV bytes into interleaved float samples and writes float samples back out as 16-bit PCM
 * WAV. DecodeWav walks the chunk list once and only notes the format, the position of the sample
 * data and the loop; the checks run after the walk, so the chunks may come in either order. Only
 * then does it size the output and pass each sample through ReadSample, which relies on those
 * checks. EncodeWav16 appends little-endian fields to a byte vector and fills in the RIFF size
 * last. The functions share no state.
 */
#include "engine/audio/WavDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Built from shifts, so neither the host's byte order nor the alignment of `p` matters. Widening
// before the shift keeps a top byte of 0x80 or more out of an int's sign bit. Bytes 44 AC 00 00
// give 0xAC44, which is 44100.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Checks nothing itself: DecodeWav has already limited the widths, so a float that is not 32 bits
// is 64, and PCM reaching the default case is 32. The caller guarantees bits / 8 readable bytes at
// `p`.
float ReadSample(const uint8_t* p, uint16_t format, uint16_t bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      uint32_t u = Le32(p);
      float f;
      std::memcpy(&f, &u, 4);
      // NaN would pass through std::clamp unchanged, so values that are not finite become silence
      // first.
      return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    uint64_t u = static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return std::isfinite(d) ? static_cast<float>(std::clamp(d, -1.0, 1.0)) : 0.0f;
  }
  switch (bits) {
    case 8:
      // Unsigned with its midpoint at 128: 0 gives -1, 128 gives 0 and 255 gives about 0.992.
      return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    case 16:
      return static_cast<float>(static_cast<int16_t>(Le16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that their sign bit lands on bit 31; the
      // shift back by 8 then extends it. FF FF FF becomes 0xFFFFFF00, or -256, and then -1.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24);
      return static_cast<float>(v >> 8) / 8388608.0f;
    }
    default:
      return static_cast<float>(static_cast<int32_t>(Le32(p))) / 2147483648.0f;
  }
}

void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

bool DecodeWav(std::span<const uint8_t> bytes, DecodedAudio& out, std::string& error) {
  // Every failure below returns before `out` is filled, so a refused file leaves it empty, not
  // holding an earlier clip.
  out = DecodedAudio{};
  const size_t n = bytes.size();
  const uint8_t* d = bytes.data();
  if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFmt = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  bool truncated = false;
  bool haveLoop = false;
  uint32_t loopStart = 0, loopEndInclusive = 0;

  size_t pos = 12;
  // A tail too short for a chunk header ends the walk, which also keeps `avail` from wrapping
  // below zero.
  while (pos + 8 <= n) {
    const uint8_t* chunk = d + pos;
    uint32_t size = Le32(chunk + 4);
    size_t avail = n - pos - 8;
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) {
        error = "fmt chunk too short";
        return false;
      }
      format = Le16(body);
      channels = Le16(body + 2);
      rate = Le32(body + 4);
      blockAlign = Le16(body + 12);
      bits = Le16(body + 14);
      if (format == kFormatExtensible) {
        if (size < 40 || avail < 40) {
          error = "extensible fmt chunk too short";
          return false;
        }
        format = Le16(body + 24);  // first two bytes of the sub-format GUID
      }
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = body;
      dataSize = size;
      if (dataSize > avail) {
        dataSize = avail;
        truncated = true;
      }
    } else if (std::memcmp(chunk, "smpl", 4) == 0) {
      // A 36-byte header precedes the 24-byte loop records, and the loop count sits at offset 28.
      // Only the first record is read; a chunk too short for it is ignored, not refused.
      if (size >= 36 + 24 && avail >= 36 + 24 && Le32(body + 28) >= 1) {
        haveLoop = true;
        loopStart = Le32(body + 36 + 8);
        loopEndInclusive = Le32(body + 36 + 12);
      }
    }
    if (size > avail) break;
    // Chunks are padded to an even length: a size of 5 advances 8 + 5 + 1 = 14 bytes.
    pos += 8 + static_cast<size_t>(size) + (size & 1u);
  }

  if (!haveFmt) {
    error = "no fmt chunk";
    return false;
  }
  if (!data) {
    error = "no data chunk";
    return false;
  }
  if (format != kFormatPcm && format != kFormatFloat) {
    error = "unsupported sample format " + std::to_string(format);
    return false;
  }
  bool bitsOk =
      format == kFormatPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
  if (!bitsOk) {
    error = "unsupported bits per sample " + std::to_string(bits);
    return false;
  }
  if (channels < 1 || channels > 8) {
    error = "unsupported channel count " + std::to_string(channels);
    return false;
  }
  if (rate < static_cast<uint32_t>(kWavMinRate) || rate > static_cast<uint32_t>(kWavMaxRate)) {
    error = "unsupported sample rate " + std::to_string(rate);
    return false;
  }
  const size_t bytesPerSample = bits / 8u;
  // Equality also makes blockAlign nonzero for the division below and keeps each channel's read
  // inside its frame. 16-bit stereo must say 4.
  if (blockAlign != bytesPerSample * channels) {
    error = "block alignment does not match the format";
    return false;
  }
  size_t frames = dataSize / blockAlign;
  // A partial last frame is dropped: 10 bytes at 4 per frame decode as 2 frames, flagged
  // truncated.
  if (frames * blockAlign != dataSize) truncated = true;
  if (frames > kWavMaxFrames) {
    error = "clip too long";
    return false;
  }
  if (frames == 0) {
    error = "no samples";
    return false;
  }

  const int outChannels = channels == 1 ? 1 : 2;
  out.sampleRate = static_cast<int>(rate);
  out.channels = outChannels;
  out.samples.resize(frames * static_cast<size_t>(outChannels));
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* frame = data + f * blockAlign;
    if (channels <= 2) {
      for (int c = 0; c < channels; ++c)
        out.samples[f * static_cast<size_t>(outChannels) + static_cast<size_t>(c)] =
            ReadSample(frame + static_cast<size_t>(c) * bytesPerSample, format, bits);
    } else {
      // Averaging, not summing, keeps the result in -1..1. With three channels, left is the mean
      // of channels 0 and 2 and right is channel 1; neither count can be zero here.
      float sum[2] = {0.0f, 0.0f};
      int count[2] = {0, 0};
      for (int c = 0; c < channels; ++c) {
        sum[c & 1] += ReadSample(frame + static_cast<size_t>(c) * bytesPerSample, format, bits);
        ++count[c & 1];
      }
      out.samples[f * 2] = sum[0] / static_cast<float>(count[0]);
      out.samples[f * 2 + 1] = sum[1] / static_cast<float>(count[1]);
    }
  }
  out.truncated = truncated;
  // Tested against the frames really decoded, so a file cut off before its loop end still decodes,
  // but without a loop. The file's end is inclusive: 99 becomes 100.
  if (haveLoop && loopStart <= loopEndInclusive && loopEndInclusive < frames) {
    out.hasLoop = true;
    out.loopStart = loopStart;
    out.loopEnd = loopEndInclusive + 1;
  }
  return true;
}

std::vector<uint8_t> EncodeWav16(const DecodedAudio& audio) {
  const uint32_t channels = static_cast<uint32_t>(std::max(1, audio.channels));
  const uint32_t dataBytes = static_cast<uint32_t>(audio.samples.size() * 2);
  // An empty loop is left out, which also keeps loopEnd - 1 below from wrapping.
  const bool loop = audio.hasLoop && audio.loopEnd > audio.loopStart;
  std::vector<uint8_t> b;
  b.reserve(dataBytes + 128);
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, kFormatPcm);
  Put16(b, static_cast<uint16_t>(channels));
  Put32(b, static_cast<uint32_t>(audio.sampleRate));
  Put32(b, static_cast<uint32_t>(audio.sampleRate) * channels * 2);
  Put16(b, static_cast<uint16_t>(channels * 2));
  Put16(b, 16);
  if (loop) {
    PutTag(b, "smpl");
    Put32(b, 36 + 24);
    Put32(b, 0);  // manufacturer
    Put32(b, 0);  // product
    // The sample period in nanoseconds: 20833 at 48000 Hz.
    Put32(b, static_cast<uint32_t>(1000000000.0 / std::max(1, audio.sampleRate)));
    Put32(b, 60);  // MIDI unity note
    Put32(b, 0);   // pitch fraction
    Put32(b, 0);   // SMPTE format
    Put32(b, 0);   // SMPTE offset
    Put32(b, 1);   // one loop
    Put32(b, 0);   // no extra sampler data
    Put32(b, 0);   // cue point id
    Put32(b, 0);   // forward loop
    Put32(b, audio.loopStart);
    Put32(b, audio.loopEnd - 1);
    Put32(b, 0);  // fraction
    Put32(b, 0);  // play forever
  }
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (float s : audio.samples) {
    // Scaling by 32767 keeps +1 within int16_t. DecodeWav divides by 32768, so full scale comes
    // back as about 0.99997.
    float c = std::clamp(s, -1.0f, 1.0f) * 32767.0f;
    long v = std::lround(c);
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  // The RIFF size leaves out its own tag and size field, hence the 8.
  uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

}  // namespace engine
