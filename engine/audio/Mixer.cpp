/*
 * Mixes the active voices into stereo float output. Render first applies every queued command,
 * then works in blocks of at most kBlock frames, so commands take effect at the start of a Render
 * call. In each block the voices add into acc_, and RenderBlock then applies the master gain, the
 * limiter and the soft clip. Voice gains, the master gain and the limiter gain carry over between
 * blocks, which keeps the output continuous. Progress goes back to the main thread through
 * feedback_.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/audio/ClipBank.h"
#include "engine/audio/OggStream.h"

namespace engine {
namespace {

// The lower bound keeps the playback step above zero; MixVoice divides by that step.
constexpr float kMinPitch = 0.05f;
constexpr float kMaxPitch = 4.0f;
// The limiter pulls the sum down to kLimitThreshold (1 ms attack, 200 ms release); the
// soft clip catches what slips past the attack, bending smoothly from kKnee towards
// kCeiling, which it never reaches.
constexpr float kLimitThreshold = 0.9f;
constexpr float kKnee = 0.9f;
constexpr float kCeiling = 0.99f;

// 4-point, 3rd-order Hermite (Catmull-Rom) interpolation between x0 and x1.
inline float Hermite(float xm1, float x0, float x1, float x2, float t) {
  // The curve gives exactly x0 at t = 0 and, apart from rounding, x1 at t = 1, so neighbouring
  // segments join without a jump.
  const float c1 = 0.5f * (x1 - xm1);
  const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
  return ((c3 * t + c2) * t + c1) * t + x0;
}

// Sample i of channel ch (in 16-bit units), wrapping for loops and reading silence
// outside one-shots.
inline float At(const ClipData& c, int64_t i, int ch, bool loop) {
  const int64_t n = c.frames;
  if (i < 0 || i >= n) {
    if (!loop) return 0.0f;
    // The remainder keeps the sign of i, hence the second step: with n = 100, -1 stays -1 and
    // becomes 99, while 101 becomes 1. StartVoice refuses clips with no frames, so n is not 0.
    i %= n;
    if (i < 0) i += n;
  }
  return static_cast<float>(
      c.samples[static_cast<size_t>(i) * static_cast<size_t>(c.channels) + static_cast<size_t>(ch)]);
}

constexpr float kPcmScale = 1.0f / 32768.0f;

}  // namespace

// Both counters run freely and wrap at 2^32; their unsigned difference is still the fill level.
// With head 5 and tail 4294967290 it is 11. Thus all kCapacity slots are usable, and a full ring
// returns false without storing the command.
bool AudioCommandQueue::Push(const AudioCommand& c) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  const uint32_t tail = tail_.load(std::memory_order_acquire);
  if (head - tail >= kCapacity) return false;
  ring_[head & (kCapacity - 1)] = c;
  // Release order makes the slot's contents visible before the new head. Pop's acquire load of
  // head_ is the other half.
  head_.store(head + 1, std::memory_order_release);
  return true;
}

bool AudioCommandQueue::Pop(AudioCommand& c) {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  const uint32_t head = head_.load(std::memory_order_acquire);
  if (tail == head) return false;
  c = ring_[tail & (kCapacity - 1)];
  // The slot is handed back only after the copy, otherwise the producer could overwrite it during
  // the read.
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

Mixer::Mixer(int sampleRate) : sampleRate_(std::max(8000, sampleRate)), sources_(kMaxSources) {
  const float sr = static_cast<float>(sampleRate_);
  // Each coefficient is the share of the remaining distance covered per frame. At 48000 Hz the
  // attack spans 48 frames, giving about 0.0206, and the release spans 9600, giving about 0.0001.
  attackCoef_ = 1.0f - std::exp(-1.0f / (0.001f * sr));
  releaseCoef_ = 1.0f - std::exp(-1.0f / (0.200f * sr));
  std::memset(acc_, 0, sizeof(acc_));
}

double Mixer::PositionFrames(int voice) const {
  // The double travels as a 64-bit integer in one atomic, so a reader cannot see half of an
  // update. After a voice ends, the last published value remains.
  return std::bit_cast<double>(feedback_[static_cast<size_t>(voice)].posBits.load(std::memory_order_acquire));
}

float Mixer::SoftClip(float x) {
  const float a = std::fabs(x);
  // The negated test also catches NaN, which turns into silence.
  if (!(a > kKnee)) return std::isnan(x) ? 0.0f : x;
  // An input of 0.99 gives t = 1 and comes out as 0.9 + 0.09 * 0.5 = 0.945.
  const float t = (a - kKnee) / (kCeiling - kKnee);
  const float y = kKnee + (kCeiling - kKnee) * (t / (1.0f + t));  // slope 1 at the knee
  return x < 0.0f ? -y : y;
}

void Mixer::Apply(const AudioCommand& c) {
  switch (c.type) {
    case AudioCommandType::StartVoice: {
      // A refused start leaves the voice and its started token as they were. Refusing empty clips
      // also keeps the loop arithmetic from dividing by a zero length.
      if (c.voice >= kMaxVoices || c.source >= kMaxSources || !c.clip || c.clip->frames == 0) return;
      // A streamed clip needs its decoder. For a decoded clip the size test matters because
      // MixVoice reads its samples without checking them against the vector.
      if (c.clip->streamed()
              ? !c.stream
              : c.clip->samples.size() < static_cast<size_t>(c.clip->frames) * static_cast<size_t>(c.clip->channels))
        return;
      Voice& v = voices_[c.voice];
      const SourceState& s = sources_[c.source];
      v.clip = c.clip;
      v.stream = c.clip->streamed() ? c.stream : nullptr;
      v.token = c.token;
      v.source = c.source;
      v.active = true;
      v.loop = (c.flags & kVoiceLoop) != 0;
      v.stopping = false;
      v.pos = 0.0;
      v.rate = static_cast<double>(c.clip->sampleRate) / static_cast<double>(sampleRate_);
      // With 0 as the first argument, max also turns a NaN scale into 0.
      v.scale = std::max(0.0f, c.a);
      // No fade-in: a clip's own attack (a pop, a click) must stay sharp.
      v.gain = (s.mute || s.paused) ? 0.0f : s.volume * v.scale;
      Feedback& f = feedback_[c.voice];
      f.posBits.store(std::bit_cast<uint64_t>(0.0), std::memory_order_relaxed);
      // The position is reset before this release store, so a reader that sees the new token
      // cannot then read the previous start's position.
      f.started.store(c.token, std::memory_order_release);
      return;
    }
    case AudioCommandType::StopSource:
      if (c.source >= kMaxSources) return;
      // This only marks the voices; the fade and the finish happen while mixing. Voices started by
      // later commands are unaffected.
      for (Voice& v : voices_)
        if (v.active && v.source == c.source) v.stopping = true;
      return;
    case AudioCommandType::StopVoice:
      // Voice slots are reused, so the token must match: a late command for an earlier start must
      // not stop the current one.
      if (c.voice < kMaxVoices && voices_[c.voice].active && voices_[c.voice].token == c.token)
        voices_[c.voice].stopping = true;
      return;
    case AudioCommandType::SourceParams: {
      if (c.source >= kMaxSources) return;
      SourceState& s = sources_[c.source];
      // A volume change is reached through a ramp in the next block, while a pitch change applies
      // at once.
      s.volume = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 0.0f;
      s.pitch = std::isfinite(c.b) ? std::clamp(c.b, kMinPitch, kMaxPitch) : 1.0f;
      s.mute = (c.flags & kFlagOn) != 0;
      return;
    }
    case AudioCommandType::SourcePause:
      if (c.source < kMaxSources) sources_[c.source].paused = (c.flags & kFlagOn) != 0;
      return;
    case AudioCommandType::VoiceLoop:
      if (c.voice < kMaxVoices && voices_[c.voice].active && voices_[c.voice].token == c.token)
        voices_[c.voice].loop = (c.flags & kVoiceLoop) != 0;
      return;
    case AudioCommandType::VoiceSeek:
      if (c.voice < kMaxVoices && voices_[c.voice].active && voices_[c.voice].token == c.token) {
        Voice& v = voices_[c.voice];
        // Seeking stops at the last frame, so a clip of 100 frames accepts 0 to 99.
        const double last = static_cast<double>(v.clip->frames) - 1.0;
        v.pos = std::isfinite(c.seek) ? std::clamp(c.seek, 0.0, std::max(0.0, last)) : 0.0;
      }
      return;
    case AudioCommandType::ListenerVolume:
      listenerVolume_ = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 0.0f;
      return;
    case AudioCommandType::ListenerPause:
      listenerPaused_ = (c.flags & kFlagOn) != 0;
      return;
  }
}

// The stream pointer is cleared before the token is published. Once the main thread sees the
// token, the mixer no longer uses that decoder.
void Mixer::Finish(Voice& v, int index) {
  v.active = false;
  v.stream = nullptr;  // the stream goes back to the main thread's pool
  feedback_[static_cast<size_t>(index)].finished.store(v.token, std::memory_order_release);
}

void Mixer::MixVoice(Voice& v, int index, float* acc, int frames) {
  if (v.stream) {
    MixStreamVoice(v, index, acc, frames);
    return;
  }
  const SourceState& s = sources_[v.source];
  const ClipData& c = *v.clip;
  // Stopping and pausing share one fade. Muting has the same target but is kept apart, because a
  // muted voice must go on advancing.
  const bool fadingOut = v.stopping || s.paused;
  const float target = (fadingOut || s.mute) ? 0.0f : s.volume * v.scale;
  const float g0 = v.gain;
  if (g0 == 0.0f && target == 0.0f && fadingOut) {
    if (v.stopping) Finish(v, index);
    return;  // paused: frozen where it stands
  }
  // The ramp never outlasts the block, so each fade completes within one call. Going from 1 to 0
  // over 128 frames changes the gain by -0.0078125 per frame.
  const int ramp = target != g0 ? std::min(frames, kRampFrames) : 0;
  const float dg = ramp > 0 ? (target - g0) / static_cast<float>(ramp) : 0.0f;
  // A fade to a stop or a pause plays out the ramp and then holds the position.
  const int n = fadingOut ? ramp : frames;
  const double step = v.rate * static_cast<double>(s.pitch);
  const double len = static_cast<double>(c.frames);
  double pos = v.pos;
  bool ended = false;

  if (g0 == 0.0f && target == 0.0f) {
    pos += step * n;  // muted: keeps time, costs nothing
    if (pos >= len) {
      if (v.loop)
        pos = std::fmod(pos, len);
      else
        ended = true;
    }
  } else {
    const bool stereo = c.channels == 2;
    const int16_t* data = c.samples.data();
    const int64_t last = static_cast<int64_t>(c.frames);
    float g = g0;
    float dgi = dg;
    int i = 0;
    while (i < n) {
      // Frames that need no wrap, no end test and no bounds check on the four taps.
      const double room = static_cast<double>(last - 3) - pos;
      const int safe =
          pos >= 1.0 && room > 0.0 ? static_cast<int>(std::min(static_cast<double>(n - i), room / step)) : 0;
      if (safe > 0) {
        const int end = i + safe;
        if (stereo) {
          // Positions from the run's start, not accumulated: no serial add chain.
          const double base = pos;
          for (int k = 0; i < end; ++i, ++k) {
            // Setting the target here removes the rounding error gathered by the repeated
            // additions. With no ramp this happens on frame 0.
            if (i == ramp) {
              g = target;
              dgi = 0.0f;
            }
            g += dgi;
            const double at = base + step * k;
            const int64_t ip = static_cast<int64_t>(at);
            const float t = static_cast<float>(at - static_cast<double>(ip));
            // The pointer starts one frame before ip. Samples are interleaved, so even offsets
            // hold the left channel and odd ones the right.
            const int16_t* p = data + (ip - 1) * 2;
            const float gs = g * kPcmScale;
            acc[2 * i] += gs * Hermite(p[0], p[2], p[4], p[6], t);
            acc[2 * i + 1] += gs * Hermite(p[1], p[3], p[5], p[7], t);
          }
          pos = base + step * safe;
        } else {
          const double base = pos;
          for (int k = 0; i < end; ++i, ++k) {
            if (i == ramp) {
              g = target;
              dgi = 0.0f;
            }
            g += dgi;
            const double at = base + step * k;
            const int64_t ip = static_cast<int64_t>(at);
            const float t = static_cast<float>(at - static_cast<double>(ip));
            const int16_t* p = data + (ip - 1);
            const float y = g * kPcmScale * Hermite(p[0], p[1], p[2], p[3], t);
            acc[2 * i] += y;
            acc[2 * i + 1] += y;
          }
          pos = base + step * safe;
        }
        // Back to the loop head, where the frames left near the end fall through to the careful
        // path.
        continue;
      }
      // Near the clip's edges: one frame at a time, with wrapping or silence outside.
      if (i == ramp) {
        g = target;
        dgi = 0.0f;
      }
      g += dgi;
      const int64_t ip = static_cast<int64_t>(pos);
      const float t = static_cast<float>(pos - static_cast<double>(ip));
      // In a loop of 100 frames, position 99.5 reads frames 98, 99, 0 and 1, so the seam is
      // interpolated like any other place.
      const float l = Hermite(At(c, ip - 1, 0, v.loop), At(c, ip, 0, v.loop), At(c, ip + 1, 0, v.loop),
                              At(c, ip + 2, 0, v.loop), t);
      const float r = stereo ? Hermite(At(c, ip - 1, 1, v.loop), At(c, ip, 1, v.loop), At(c, ip + 1, 1, v.loop),
                                       At(c, ip + 2, 1, v.loop), t)
                             : l;
      acc[2 * i] += g * kPcmScale * l;
      acc[2 * i + 1] += g * kPcmScale * r;
      ++i;
      pos += step;
      if (pos >= len) {
        if (v.loop) {
          // Subtracting keeps the fraction: 99.5 plus a step of 1.5 becomes 1.0. The fmod covers a
          // step longer than the whole clip.
          pos -= len;
          if (pos >= len) pos = std::fmod(pos, len);
        } else {
          ended = true;
          break;
        }
      }
    }
  }
  v.pos = pos;
  // Storing the exact target matters: the tests for a finished fade compare the gain with 0 and
  // with the target for equality.
  v.gain = n >= ramp ? target : g0 + dg * static_cast<float>(n);
  if (ended || (v.stopping && v.gain == 0.0f)) Finish(v, index);
}

// Gain, stop and pause follow the same rules as in MixVoice, but samples come from the decoder
// window and are used without kPcmScale. Positions and decoder numbering must move together, so
// every loop wrap pairs a change of pos with a Rebase.
void Mixer::MixStreamVoice(Voice& v, int index, float* acc, int frames) {
  const SourceState& s = sources_[v.source];
  OggStream& st = *v.stream;
  const bool fadingOut = v.stopping || s.paused;
  const float target = (fadingOut || s.mute) ? 0.0f : s.volume * v.scale;
  const float g0 = v.gain;
  if (g0 == 0.0f && target == 0.0f && fadingOut) {
    if (v.stopping) Finish(v, index);
    return;
  }
  const int ramp = target != g0 ? std::min(frames, kRampFrames) : 0;
  const float dg = ramp > 0 ? (target - g0) / static_cast<float>(ramp) : 0.0f;
  const int n = fadingOut ? ramp : frames;
  const double step = v.rate * static_cast<double>(s.pitch);
  const double len = static_cast<double>(v.clip->frames);
  const int64_t wrap = static_cast<int64_t>(v.clip->frames);
  double pos = v.pos;
  bool ended = false;
  if (g0 == 0.0f && target == 0.0f) {
    pos += step * n;  // muted: keeps time; the decoder catches up when it is heard again
    if (pos >= len) {
      if (v.loop) {
        // Several turns can pass in one block with a short loop. Position 250 in a clip of 100
        // gives 2 turns, leaves 50 and rebases by 200.
        const double turns = std::floor(pos / len);
        pos -= turns * len;
        st.Rebase(static_cast<int64_t>(turns) * wrap);
      } else {
        ended = true;
      }
    }
  } else {
    const bool stereo = v.clip->channels == 2;
    // The request covers every tap of the block, from one frame before the first position to two
    // past the end. For position 10, step 1.5 and 256 frames that is 9 to 396. It may run past the
    // clip's end in a loop, since wrapping happens later, frame by frame.
    const int64_t first = static_cast<int64_t>(pos) - 1;
    st.Ensure(first, static_cast<int64_t>(pos + step * n) + 2, v.loop);
    float g = g0;
    for (int i = 0; i < n; ++i) {
      g = i < ramp ? g + dg : target;
      const int64_t ip = static_cast<int64_t>(pos);
      const float t = static_cast<float>(pos - static_cast<double>(ip));
      const float l = Hermite(st.At(ip - 1, 0), st.At(ip, 0), st.At(ip + 1, 0), st.At(ip + 2, 0), t);
      const float r = stereo ? Hermite(st.At(ip - 1, 1), st.At(ip, 1), st.At(ip + 1, 1), st.At(ip + 2, 1), t) : l;
      acc[2 * i] += g * l;
      acc[2 * i + 1] += g * r;
      pos += step;
      if (pos >= len) {
        if (!v.loop) {
          ended = true;
          break;
        }
        pos -= len;
        st.Rebase(wrap);
      }
    }
  }
  v.pos = pos;
  v.gain = n >= ramp ? target : g0 + dg * static_cast<float>(n);
  if (ended || (v.stopping && v.gain == 0.0f)) Finish(v, index);
}

void Mixer::RenderBlock(float* out, int frames) {
  std::memset(acc_, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  const float masterTarget = listenerPaused_ ? 0.0f : listenerVolume_;
  // A listener pause first fades the master gain for one block. After that no voice is mixed, so
  // positions hold and pending stops finish only after the pause ends.
  const bool frozen = listenerPaused_ && masterGain_ == 0.0f;
  if (!frozen) {
    for (int i = 0; i < kMaxVoices; ++i) {
      Voice& v = voices_[static_cast<size_t>(i)];
      if (!v.active) continue;
      MixVoice(v, i, acc_, frames);
      // MixVoice may just have finished the voice, so the test is repeated before publishing.
      if (v.active)
        feedback_[static_cast<size_t>(i)].posBits.store(std::bit_cast<uint64_t>(v.pos), std::memory_order_release);
    }
  }
  const float m0 = masterGain_;
  const int ramp = masterTarget != m0 ? std::min(frames, kRampFrames) : 0;
  const float dm = ramp > 0 ? (masterTarget - m0) / static_cast<float>(ramp) : 0.0f;
  float lim = limiterGain_;
  for (int i = 0; i < frames; ++i) {
    // Counting from i + 1 puts the last ramp frame on the target, matching the value stored in
    // masterGain_.
    const float m = i < ramp ? m0 + dm * static_cast<float>(i + 1) : masterTarget;
    float l = acc_[2 * i] * m;
    float r = acc_[2 * i + 1] * m;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    // A peak of 1.8 asks for a gain of 0.5, which brings it to 0.9. Both channels share the gain,
    // so the stereo balance does not shift.
    const float want = peak > kLimitThreshold ? kLimitThreshold / peak : 1.0f;
    lim += (want - lim) * (want < lim ? attackCoef_ : releaseCoef_);
    // Without this snap the gain would only creep towards its goal and might not settle at exactly
    // 1.
    if (std::fabs(want - lim) < 1e-6f) lim = want;
    out[2 * i] = SoftClip(l * lim);
    out[2 * i + 1] = SoftClip(r * lim);
  }
  limiterGain_ = lim;
  masterGain_ = masterTarget;
}

void Mixer::Render(float* out, int frames) {
  AudioCommand c;
  while (queue_.Pop(c)) Apply(c);
  while (frames > 0) {
    // A request for 600 frames runs as 256, 256 and 88; acc_ holds no more than kBlock frames.
    const int n = std::min(frames, kBlock);
    RenderBlock(out, n);
    out += 2 * n;
    frames -= n;
  }
}

}  // namespace engine
