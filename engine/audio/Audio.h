// engine/audio: clips, sources, the listener, and the audio system that mixes them.
//
// Purpose: play decoded clips on sources, with per-source volume, pitch, loop, pause and
// any number of overlapping one-shots, under a global listener volume and pause.
// Configuration: the "audio" system (order 800) opens an SDL audio device, or the null
// device when the app runs headless or with null devices, or when SDL cannot open one.
// Dependencies: engine/core, SDL2 (only inside this module).
//
// Threads: everything here is called on the main thread, except the clip prefetch that
// the scene loader runs on its worker. The mixer runs on SDL's audio thread and hears
// from the main thread only through a lock-free command queue; it never allocates, locks
// or logs. With the null device the mixer runs on the main thread, on demand.
//
// Clips are named assets ("clip:button_click" in scene files): GeneratedDir()/sounds/
// NAME.ogg or NAME.wav, else the same in AssetsDir()/sounds/, decoded once to 16-bit PCM
// and kept for the run; a clip longer than ten seconds (music, ambient loops) stays
// compressed and is decoded in small steps while it plays (engine/audio/OggStream.h).
// A missing clip logs one line and plays nothing.
//
// AudioSource lifecycle:  idle --Play--> playing --clip ends (no loop) / Stop--> idle
//                         playing --Pause--> paused --UnPause--> playing
// Disabling the component (or deactivating its object) stops it; enabling it plays the
// clip again when playOnAwake is set. A disabled source does not play.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Systems.h"
#include "engine/core/World.h"

namespace engine {

// ---------------------------------------------------------------- clips

struct ClipInfo {
  int sampleRate = 0;
  int channels = 0;
  uint32_t frames = 0;
  float length = 0.0f;    // seconds
  bool loopHint = false;  // the file marks itself as a loop
};

// Resolves (and on first use decodes) a clip by name; id 0 when it cannot be loaded.
ClipAsset LoadClip(std::string_view name);
bool GetClipInfo(const ClipAsset& clip, ClipInfo& info);
// A clip made in code (tests, procedural sounds): interleaved samples, 1 or 2 channels.
// A clip of the same name replaces the name's entry; earlier ids stay valid.
ClipAsset CreateClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

// ---------------------------------------------------------------- components

class AudioSystem;

class AudioSource final : public Component {
  ENGINE_COMPONENT(AudioSource)
 public:
  // Serialised fields. Writing them directly is fine: the system forwards changes of
  // volume, pitch, mute and loop once a frame; the setters forward at once. Changing
  // `clip` while playing stops the source (Play starts the new clip).
  ClipAsset clip;
  bool loop = false;
  float volume = 1.0f;      // 0..1
  float pitch = 1.0f;       // playback rate; 2 plays an octave up in half the time
  bool playOnAwake = true;  // play when the component becomes enabled
  bool mute = false;

  ~AudioSource() override;
  void Visit(FieldVisitor& v) override;
  void Dump(DumpSink& sink) const override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Plays `clip` from its start (a sound already playing restarts); unpauses.
  void Play();
  // Stops the clip and every one-shot of this source.
  void Stop();
  void Pause();
  void UnPause();
  // Plays a clip once over whatever the source plays; volume × volumeScale, the source's
  // pitch. Any number may overlap (up to the mixer's voice count).
  void PlayOneShot(const ClipAsset& oneShot, float volumeScale = 1.0f);

  // True from Play until the clip ends or is stopped; false while paused. One-shots do
  // not count.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Position of the played clip in seconds (0 when not playing).
  float time() const;
  void SetTime(float seconds);

  void SetClip(const ClipAsset& c);
  void SetVolume(float v);
  void SetPitch(float p);
  void SetLoop(bool l);
  void SetMute(bool m);

 private:
  friend class AudioSystem;
  AudioSystem* System() const;
  bool EnsureSlot(AudioSystem& sys);
  void SendParams(AudioSystem& sys);
  void ReleaseSlot();

  int slot_ = -1;              // mixer source slot, -1 until first needed
  uint32_t systemSerial_ = 0;  // which AudioSystem the slot belongs to
  int mainVoice_ = -1;         // voice playing `clip` (not one-shots)
  uint32_t mainToken_ = 0;
  uint32_t playingClipId_ = 0;
  bool paused_ = false;
  // Last values sent to the mixer, so the per-frame sync sends only changes.
  float sentVolume_ = -1.0f, sentPitch_ = -1.0f;
  bool sentMute_ = false, sentLoop_ = false;
};

// The scene's ears. Volume and pause are global (static), as every source is heard the
// same way; the component itself marks the object that listens.
class AudioListener final : public Component {
  ENGINE_COMPONENT(AudioListener)
 public:
  static float volume();
  static void SetVolume(float v);  // 0..1, applied to everything
  static bool pause();
  static void SetPause(bool paused);  // freezes every source where it is
};

// ---------------------------------------------------------------- the system

struct AudioSystemDef {
  bool nullDevice = false;  // mix on demand instead of opening SDL audio
  int sampleRate = 48000;   // asked of the device; the null device uses it as is
  int bufferFrames = 512;   // SDL callback size asked for
  // The null device mixes the frame's real time worth of audio in LateFrame so that
  // sources advance in headless runs. Tests that call RenderNull themselves turn it off.
  bool nullAutoMix = true;
};

class Mixer;
class OggStream;
struct AudioCommand;
struct ClipData;

class AudioSystem final : public EngineSystem {
 public:
  AudioSystem(World& world, const AudioSystemDef& def);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  int order() const override { return 800; }
  void LateFrame() override;
  // The app in the background: the device stops asking for sound until it returns.
  void ApplicationPause(bool paused) override;
  bool suspended() const { return suspended_; }

  static AudioSystem* Of(const World& world) { return world.GetSystem<AudioSystem>(); }

  bool usingNullDevice() const { return device_ == nullptr; }
  int sampleRate() const;
  // Null device only: mixes `frames` stereo frames (interleaved L R) into `out`.
  bool RenderNull(float* out, int frames);
  // Voices the main thread believes are sounding (started and not yet reported done).
  int activeVoiceCount() const;

  static constexpr int kMaxVoices = 128;
  static constexpr int kMaxSources = 1024;
  static constexpr int kMaxStreams = 16;  // streamed clips playing at once
  // Stream decoders made so far (each is kept for reuse once its voice ends).
  int streamCount() const { return static_cast<int>(streams_.size()); }

 private:
  friend class AudioSource;
  friend class AudioListener;
  struct Device;

  // Main-thread bookkeeping of the mixer's voices and source slots.
  int AcquireSlot(AudioSource* owner);
  void ReleaseSlot(int slot);
  int StartVoice(int slot, uint32_t clipId, bool loop, bool oneShot, float scale, uint32_t& token);
  bool VoicePlaying(int voice, uint32_t token) const;
  double VoiceSeconds(int voice, uint32_t token) const;
  void SendSourceParams(int slot, float volume, float pitch, bool mute);
  void SendSourcePause(int slot, bool paused);
  void SendStopSource(int slot);
  void SendStopVoice(int voice, uint32_t token);
  void SendVoiceLoop(int voice, uint32_t token, bool loop);
  void SendVoiceSeek(int voice, uint32_t token, double seconds);
  void SendListener();
  bool Send(const AudioCommand& c);
  OggStream* AcquireStream(const ClipData& clip, int voice, uint32_t token);
  void SyncSources();

  World& world_;
  AudioSystemDef def_;
  uint32_t serial_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<Device> device_;
  std::vector<float> scratch_;  // null device auto-mix buffer
  bool suspended_ = false;
  uint32_t nextToken_ = 1;
  uint64_t startCounter_ = 0;
  struct VoiceBook {
    uint32_t token = 0;  // last token issued to the voice
    uint64_t startedAt = 0;
    bool oneShot = false;
    int clipRate = 0;
  };
  std::vector<VoiceBook> voices_;
  std::vector<AudioSource*> slotOwner_;
  std::vector<int> freeSlots_;
  struct StreamBook {
    std::unique_ptr<OggStream> stream;
    int voice = -1;  // the voice it was handed to, -1 when free
    uint32_t token = 0;
  };
  std::vector<StreamBook> streams_;
  bool queueFullLogged_ = false;
  bool slotsFullLogged_ = false;
  bool streamsFullLogged_ = false;
};

}  // namespace engine
