// The mixer: voices reading 16-bit clips (or pulling a long clip from its stream decoder
// as they play), summed to interleaved stereo float.
//
// Runs on the audio thread (SDL's callback) or, with the null device, on the main thread
// on demand. It hears from the main thread only through its single-producer /
// single-consumer command queue and answers through per-voice atomics (the token of the
// last voice start it saw, the token of the last voice that finished, the position).
// Render never allocates, locks or logs.
//
// Gains move in short linear ramps (volume changes, stop, pause) so that nothing clicks;
// a soft limiter keeps the sum of many voices below full scale.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace engine {

struct ClipData;  // engine/audio/ClipBank.h
class OggStream;  // engine/audio/OggStream.h

enum class AudioCommandType : uint8_t {
  StartVoice,      // voice, source, token, clip, flags, a = volume scale
  StopSource,      // source: every voice of the source fades out and ends
  StopVoice,       // voice, token: that voice fades out and ends
  SourceParams,    // source, a = volume, b = pitch, flags = mute
  SourcePause,     // source, flags = paused
  VoiceLoop,       // voice, token, flags = loop
  VoiceSeek,       // voice, token, seek = clip frame
  ListenerVolume,  // a
  ListenerPause,   // flags
};

struct AudioCommand {
  AudioCommandType type = AudioCommandType::StartVoice;
  uint8_t flags = 0;
  uint16_t voice = 0;
  uint16_t source = 0;
  uint32_t token = 0;
  float a = 0.0f;
  float b = 0.0f;
  double seek = 0.0;
  const ClipData* clip = nullptr;
  OggStream* stream = nullptr;  // a streamed clip's decoder, the voice's until it ends
};

enum : uint8_t { kVoiceLoop = 1, kVoiceOneShot = 2, kFlagOn = 1 };

// Lock-free ring of commands: one producer (main thread), one consumer (mixer).
class AudioCommandQueue {
 public:
  static constexpr uint32_t kCapacity = 4096;  // power of two
  bool Push(const AudioCommand& c);
  bool Pop(AudioCommand& c);

 private:
  std::array<AudioCommand, kCapacity> ring_{};
  alignas(64) std::atomic<uint32_t> head_{0};  // next to write (producer)
  alignas(64) std::atomic<uint32_t> tail_{0};  // next to read (consumer)
};

class Mixer {
 public:
  static constexpr int kMaxVoices = 128;
  static constexpr int kMaxSources = 1024;
  static constexpr int kBlock = 256;       // frames mixed per inner pass
  static constexpr int kRampFrames = 128;  // gain ramps finish within this many frames

  explicit Mixer(int sampleRate);
  int sampleRate() const { return sampleRate_; }

  // Producer side (main thread).
  bool Push(const AudioCommand& c) { return queue_.Push(c); }
  uint32_t StartedToken(int voice) const {
    return feedback_[static_cast<size_t>(voice)].started.load(std::memory_order_acquire);
  }
  uint32_t FinishedToken(int voice) const {
    return feedback_[static_cast<size_t>(voice)].finished.load(std::memory_order_acquire);
  }
  double PositionFrames(int voice) const;  // clip frames of the voice's last start

  // Consumer side: mixes `frames` stereo frames into `out` (overwrites).
  void Render(float* out, int frames);

  // The limiter's transfer curve, exposed for tests.
  static float SoftClip(float x);

 private:
  struct Voice {
    const ClipData* clip = nullptr;
    OggStream* stream = nullptr;
    uint32_t token = 0;
    uint16_t source = 0;
    bool active = false;
    bool loop = false;
    bool stopping = false;
    double pos = 0.0;    // clip frames
    double rate = 1.0;   // clip rate / device rate
    float scale = 1.0f;  // one-shot volume scale
    float gain = 0.0f;   // gain applied at the end of the last block
  };
  struct SourceState {
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool paused = false;
  };
  struct Feedback {
    std::atomic<uint32_t> started{0};
    std::atomic<uint32_t> finished{0};
    std::atomic<uint64_t> posBits{0};
  };

  void Apply(const AudioCommand& c);
  void Finish(Voice& v, int index);
  void MixVoice(Voice& v, int index, float* acc, int frames);
  void MixStreamVoice(Voice& v, int index, float* acc, int frames);
  void RenderBlock(float* out, int frames);

  int sampleRate_;
  AudioCommandQueue queue_;
  std::array<Voice, kMaxVoices> voices_{};
  std::vector<SourceState> sources_;  // sized once in the constructor
  std::array<Feedback, kMaxVoices> feedback_{};
  alignas(16) float acc_[kBlock * 2];
  float listenerVolume_ = 1.0f;
  bool listenerPaused_ = false;
  float masterGain_ = 1.0f;
  float limiterGain_ = 1.0f;
  float attackCoef_;
  float releaseCoef_;
};

}  // namespace engine
