#include "engine/audio/OggStream.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "engine/audio/ClipBank.h"
#include "engine/audio/OggDecoder.h"

namespace engine {
namespace {
constexpr int kScratchFrames = 1024;
}  // namespace

OggStream::OggStream() : file_(std::make_unique<OggVorbis_File>()) {}

OggStream::~OggStream() { Close(); }

void OggStream::Close() {
  if (open_) ov_clear(file_.get());
  open_ = false;
}

bool OggStream::Open(const ClipData& clip, std::string& error) {
  Close();
  clip_ = &clip;
  dead_ = true;
  winStart_ = 0;
  winCount_ = 0;
  fileFrame_ = 0;
  channels_ = clip.channels == 2 ? 2 : 1;
  if (clip.encoded.empty() || clip.frames == 0) {
    error = "no encoded clip";
    return false;
  }
  window_.assign(static_cast<size_t>(kWindowFrames) * static_cast<size_t>(channels_), 0);
  scratch_.assign(static_cast<size_t>(kScratchFrames) * static_cast<size_t>(channels_), 0);
  memory_ = std::make_unique<OggMemory>(OggMemory{clip.encoded.data(), clip.encoded.size(), 0});
  OggClipInfo info;
  if (!OpenOgg(*memory_, *file_, info, error)) return false;
  open_ = true;
  if (info.channels != clip.channels || info.start != clip.streamStart) {
    error = "the stream is not the clip it was loaded as";
    return false;
  }
  dead_ = false;
  if (!Restart()) {
    dead_ = true;
    error = "the stream ends before its clip starts";
    return false;
  }
  // The first stretch is decoded here, so a voice's first mix costs no more than the next
  // (and the decoder's buffers are grown before the mixing side uses it).
  winCount_ = Decode(window_.data(), std::min<int>(kWindowFrames / 4, static_cast<int>(clip.frames)), false);
  return true;
}

int OggStream::Read(int16_t* dst, int frames) {
  for (int holes = 0; holes < 64; ++holes) {
    int link = 0;
    const long got = ov_read(file_.get(), reinterpret_cast<char*>(dst), frames * channels_ * 2, 0, 2, 1, &link);
    if (got == OV_HOLE) continue;  // a damaged page: the decoder carries on after it
    return got > 0 ? static_cast<int>(got / (2 * channels_)) : 0;
  }
  return 0;
}

bool OggStream::Restart() {
  // The clip's first frame (the decoder rolls in from the page before it).
  if (ov_pcm_seek(file_.get(), static_cast<ogg_int64_t>(clip_->streamStart)) != 0) return false;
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
    const int got = Read(dst + done * channels_, n);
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
  const int64_t cf = loop ? ((f % n) + n) % n : std::max<int64_t>(f, 0);
  winStart_ = loop ? f : std::max<int64_t>(f, 0);
  winCount_ = 0;
  const uint64_t end = static_cast<uint64_t>(clip_->streamStart) + clip_->frames;
  if (cf >= n) {
    fileFrame_ = end;
    return;
  }
  const uint64_t target = static_cast<uint64_t>(clip_->streamStart) + static_cast<uint64_t>(cf);
  if (ov_pcm_seek(file_.get(), static_cast<ogg_int64_t>(target)) == 0)
    fileFrame_ = target;
  else
    dead_ = true;
}

void OggStream::Ensure(int64_t lo, int64_t hi, bool loop) {
  if (dead_ || !open_) return;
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
    const int got =
        Decode(window_.data() + static_cast<size_t>(winCount_) * static_cast<size_t>(channels_), want, loop);
    if (got <= 0) break;
    winCount_ += got;
  }
}

}  // namespace engine
