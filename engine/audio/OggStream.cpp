#include "engine/audio/OggStream.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/ClipBank.h"

#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {
namespace {
constexpr int kScratchFrames = 1024;
constexpr size_t kMaxArena = size_t{8} << 20;
}  // namespace

OggStream::OggStream() = default;
OggStream::~OggStream() = default;  // the decoder lives inside arena_

bool OggStream::Open(const ClipData& clip, std::string& error) {
  clip_ = &clip;
  vorbis_ = nullptr;
  dead_ = true;
  winStart_ = 0;
  winCount_ = 0;
  fileFrame_ = 0;
  channels_ = clip.channels == 2 ? 2 : 1;
  if (clip.encoded.empty() || clip.frames == 0 || clip.encoded.size() > 0x7fffffffu) {
    error = "no encoded clip";
    return false;
  }
  window_.assign(static_cast<size_t>(kWindowFrames) * static_cast<size_t>(channels_), 0);
  scratch_.assign(static_cast<size_t>(kScratchFrames) * static_cast<size_t>(channels_), 0);
  size_t want = std::max(arena_.size(), clip.decoderBytes);
  for (;;) {
    if (arena_.size() < want) arena_.assign(want, 0);
    stb_vorbis_alloc alloc{arena_.data(), static_cast<int>(arena_.size())};
    int code = 0;
    vorbis_ = stb_vorbis_open_memory(clip.encoded.data(), static_cast<int>(clip.encoded.size()), &code, &alloc);
    if (vorbis_) break;
    if (code != VORBIS_outofmem || want >= kMaxArena) {
      error = "the decoder refuses the stream (error " + std::to_string(code) + ")";
      return false;
    }
    want = std::min(kMaxArena, std::max<size_t>(want * 2, 64 * 1024));
  }
  dead_ = false;
  if (!Skip(clip.streamStart)) {
    dead_ = true;
    error = "the stream ends before its clip starts";
    return false;
  }
  fileFrame_ = clip.streamStart;
  // The first stretch is decoded here, so a voice's first mix costs no more than the next.
  winCount_ = Decode(window_.data(), std::min<int>(kWindowFrames / 4, static_cast<int>(clip.frames)), false);
  return true;
}

bool OggStream::Skip(uint32_t frames) {
  while (frames > 0) {
    const int n = static_cast<int>(std::min<uint32_t>(frames, kScratchFrames));
    const int got = stb_vorbis_get_samples_short_interleaved(vorbis_, channels_, scratch_.data(), n * channels_);
    if (got <= 0) return false;
    frames -= static_cast<uint32_t>(got);
  }
  return true;
}

bool OggStream::Restart() {
  if (!stb_vorbis_seek_start(vorbis_) || !Skip(clip_->streamStart)) return false;
  fileFrame_ = clip_->streamStart;
  return true;
}

int OggStream::Decode(int16_t* dst, int want, bool loop) {
  const uint64_t end = static_cast<uint64_t>(clip_->streamStart) + clip_->frames;
  int done = 0;
  bool restarted = false;
  while (done < want && !dead_) {
    if (fileFrame_ >= end) {
      if (!loop) break;  // a one-shot's end: silence follows
      if (restarted || !Restart()) {
        dead_ = true;  // a stream that cannot come round again stays silent
        break;
      }
      restarted = true;
      continue;
    }
    const int n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(want - done), end - fileFrame_));
    const int got = stb_vorbis_get_samples_short_interleaved(vorbis_, channels_, dst + done * channels_, n * channels_);
    if (got <= 0) {
      fileFrame_ = end;  // shorter than it claims: its end comes early
      continue;
    }
    restarted = false;
    done += got;
    fileFrame_ += static_cast<uint64_t>(got);
  }
  return done;
}

void OggStream::SeekTo(int64_t f, bool loop) {
  const int64_t n = clip_->frames;
  int64_t cf = loop ? ((f % n) + n) % n : std::max<int64_t>(f, 0);
  winStart_ = loop ? f : std::max<int64_t>(f, 0);
  winCount_ = 0;
  const uint64_t end = static_cast<uint64_t>(clip_->streamStart) + clip_->frames;
  if (cf >= n) {
    fileFrame_ = end;
    return;
  }
  const uint64_t target = static_cast<uint64_t>(clip_->streamStart) + static_cast<uint64_t>(cf);
  if (stb_vorbis_seek(vorbis_, static_cast<unsigned>(target)))
    fileFrame_ = target;
  else
    dead_ = true;
}

void OggStream::Ensure(int64_t lo, int64_t hi, bool loop) {
  if (dead_ || !vorbis_) return;
  if (!loop && lo < 0) lo = 0;
  // A frame before the window (other than the one just before a voice's start) or far
  // past it: reposition rather than decode through.
  if (lo + 1 < winStart_ || lo > winStart_ + winCount_ + kSeekGap) SeekTo(lo, loop);
  hi = std::min(hi, std::max(lo, winStart_) + kWindowFrames - 1);
  while (winStart_ + winCount_ <= hi && !dead_) {
    // Frames before lo are no longer needed.
    const int64_t drop = std::clamp<int64_t>(lo - winStart_, 0, winCount_);
    if (drop > 0) {
      const size_t keep = static_cast<size_t>(winCount_ - drop) * static_cast<size_t>(channels_);
      std::memmove(window_.data(), window_.data() + static_cast<size_t>(drop) * static_cast<size_t>(channels_),
                   keep * sizeof(int16_t));
      winCount_ -= static_cast<int>(drop);
      winStart_ += drop;
    }
    const int room = kWindowFrames - winCount_;
    const int64_t missing = hi - (winStart_ + winCount_) + 1;
    const int want = static_cast<int>(std::min<int64_t>(room, missing + 256));  // a little ahead
    if (want <= 0) break;
    const int got = Decode(window_.data() + static_cast<size_t>(winCount_) * static_cast<size_t>(channels_), want, loop);
    if (got <= 0) break;
    winCount_ += got;
  }
}

}  // namespace engine
