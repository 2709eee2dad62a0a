// The audio system: owns the mixer and its device, and keeps the main thread's book of
// voices and source slots. The SDL device drives the mixer from SDL's audio thread; the
// null device leaves it to RenderNull and to LateFrame's auto-mix.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/audio/ClipBank.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/OggStream.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Connects sources to the mixer through commands pushed on the main thread and tokens read back
// from the mixer. Starting a sound picks a voice, gives it a fresh token, writes both in the book
// and queues a command; the sound counts as playing until the mixer reports that token finished or
// the voice gets a newer one. Listener volume and pause live outside any system and are sent to
// each live one. LateFrame first forwards changed source fields and then, on the null device, may
// mix the frame's audio.
static_assert(AudioSystem::kMaxVoices == Mixer::kMaxVoices);
// Voice and slot numbers index the books here and also travel to the mixer, so both sides must
// agree on the limits.
static_assert(AudioSystem::kMaxSources == Mixer::kMaxSources);

// The listener's state is global, like the ears it stands for: set before a system
// exists, it is applied when one starts.
struct ListenerState {
  float volume = 1.0f;
  bool paused = false;
  // Plain pointers: each system adds itself in its constructor and takes itself out in its
  // destructor.
  std::vector<AudioSystem*> live;
  // Starts at 1 so that a new source, whose systemSerial_ is 0, does not match the first system.
  uint32_t nextSerial = 1;
};
ListenerState& Listener() {
  static ListenerState s;
  return s;
}

const SystemRegistrar kAudioRegistrar{"audio", 800,
                                      [](World& world, const AppConfig& config) -> std::unique_ptr<EngineSystem> {
                                        AudioSystemDef def;
                                        // Headless runs never try to open SDL audio.
                                        def.nullDevice = config.headless || config.nullDevices;
                                        return std::make_unique<AudioSystem>(world, def);
                                      }};

}  // namespace

// SDL's audio device. The callback runs on SDL's audio thread and only calls the mixer.
struct AudioSystem::Device {
  SDL_AudioDeviceID id = 0;
  Mixer* mixer = nullptr;
  int rate = 0;

  static void SDLCALL Callback(void* user, Uint8* stream, int len) {
    auto* d = static_cast<Device*>(user);
    // A frame is two floats, 8 bytes, so a 4096-byte buffer holds 512 frames.
    const int frames = len / static_cast<int>(2 * sizeof(float));
    // The device is opened before the mixer exists, because the mixer needs its rate; until the
    // pointer is set the callback writes silence.
    if (d->mixer)
      d->mixer->Render(reinterpret_cast<float*>(stream), frames);
    else
      SDL_memset(stream, 0, static_cast<size_t>(len));
  }

  static std::unique_ptr<Device> Open(const AudioSystemDef& def) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogWarning("Audio: SDL audio is not available (", SDL_GetError(), "); using the null device");
      return nullptr;
    }
    auto d = std::make_unique<Device>();
    SDL_AudioSpec want{}, have{};
    want.freq = def.sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The clamp also keeps the value within Uint16.
    want.samples = static_cast<Uint16>(std::clamp(def.bufferFrames, 64, 8192));
    want.callback = &Device::Callback;
    // The address stays valid when the unique_ptr is returned, as moving it does not move the
    // Device.
    want.userdata = d.get();
    // Only rate and buffer size may differ from the request. SDL converts format and channel count
    // itself, so the callback can rely on stereo floats.
    d->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (d->id == 0) {
      LogWarning("Audio: cannot open an SDL audio device (", SDL_GetError(), "); using the null device");
      // The destructor skips its clean-up while id is 0, so the subsystem is released here.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    d->rate = have.freq;
    LogInfo("Audio: SDL device '", SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?", "' at ", have.freq,
            " Hz, ", have.samples, " frames a buffer");
    return d;
  }

  ~Device() {
    if (id) {
      SDL_CloseAudioDevice(id);  // waits for a running callback to return
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
};

// The order matters: the device settles the rate, the mixer is built for it, the listener state is
// queued, and only then does the callback get the mixer and begin to run.
AudioSystem::AudioSystem(World& world, const AudioSystemDef& def)
    : world_(world),
      def_(def),
      serial_(Listener().nextSerial++),
      voices_(kMaxVoices),
      slotOwner_(kMaxSources, nullptr) {
  if (!def_.nullDevice) device_ = Device::Open(def_);
  mixer_ = std::make_unique<Mixer>(device_ ? device_->rate : def_.sampleRate);
  freeSlots_.reserve(kMaxSources);
  // Filled from the top down so that pop_back hands out slot 0 first.
  for (int i = kMaxSources - 1; i >= 0; --i) freeSlots_.push_back(i);
  if (usingNullDevice()) {
    // At most the frame-time cap's worth of audio is mixed a frame.
    scratch_.resize(static_cast<size_t>(std::ceil(Time::kMaxDeltaTime * static_cast<float>(mixer_->sampleRate()))) * 2 +
                    2);
    LogInfo("Audio: null device at ", mixer_->sampleRate(), " Hz");
  }
  Listener().live.push_back(this);
  SendListener();
  if (device_) {
    // The lock keeps the callback from running while the pointer it reads is changed.
    SDL_LockAudioDevice(device_->id);
    device_->mixer = mixer_.get();
    SDL_UnlockAudioDevice(device_->id);
    // SDL opens devices paused; this starts the callback.
    SDL_PauseAudioDevice(device_->id, 0);
  }
  world_.AddSystem(this);
}

void AudioSystem::ApplicationPause(bool paused) {
  if (paused == suspended_) return;
  suspended_ = paused;
  if (device_) SDL_PauseAudioDevice(device_->id, paused ? 1 : 0);
}

// Sources can outlive the system, so their slots are cleared to stop them from handing one back to
// it later.
AudioSystem::~AudioSystem() {
  world_.RemoveSystem(this);
  auto& live = Listener().live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  for (AudioSource* s : slotOwner_)
    if (s) s->slot_ = -1;
  device_.reset();  // the audio thread is gone before the mixer goes
  mixer_.reset();
}

int AudioSystem::sampleRate() const { return mixer_->sampleRate(); }

// `out` must hold twice `frames` floats. Refused with a real device, whose audio thread is the one
// that renders.
bool AudioSystem::RenderNull(float* out, int frames) {
  if (!usingNullDevice() || frames < 0) return false;
  mixer_->Render(out, frames);
  return true;
}

// The sync comes first so that fields written this frame are heard in the audio mixed below.
void AudioSystem::LateFrame() {
  SyncSources();
  if (usingNullDevice() && def_.nullAutoMix) {
    // Unscaled time keeps sound at normal speed when game time is slowed or stopped. A frame of
    // 1/60 s at 48000 Hz mixes 800 frames.
    const float dt = std::clamp(world_.time().unscaledDeltaTime, 0.0f, Time::kMaxDeltaTime);
    const int frames = std::min(static_cast<int>(std::lround(dt * static_cast<float>(mixer_->sampleRate()))),
                                static_cast<int>(scratch_.size() / 2));
    if (frames > 0) mixer_->Render(scratch_.data(), frames);
  }
}

void AudioSystem::SyncSources() {
  for (AudioSource* s : slotOwner_) {
    if (!s) continue;
    if (s->volume != s->sentVolume_ || s->pitch != s->sentPitch_ || s->mute != s->sentMute_) s->SendParams(*this);
    // Without a main voice there is no clip or loop change to forward; Play reads both fields
    // itself.
    if (s->mainVoice_ < 0) continue;
    if (s->clip.id != s->playingClipId_) {
      s->Stop();  // a new clip replaces the old one; Play starts it
    } else if (s->loop != s->sentLoop_) {
      SendVoiceLoop(s->mainVoice_, s->mainToken_, s->loop);
      s->sentLoop_ = s->loop;
    }
  }
}

// Each voice is tested against its own latest token; a voice never used has token 0 and is not
// counted.
int AudioSystem::activeVoiceCount() const {
  int n = 0;
  for (int v = 0; v < kMaxVoices; ++v)
    if (VoicePlaying(v, voices_[static_cast<size_t>(v)].token)) ++n;
  return n;
}

int AudioSystem::AcquireSlot(AudioSource* owner) {
  if (freeSlots_.empty()) {
    if (!slotsFullLogged_) LogWarning("Audio: more than ", kMaxSources, " audio sources; the extra ones stay silent");
    slotsFullLogged_ = true;
    return -1;
  }
  int slot = freeSlots_.back();
  freeSlots_.pop_back();
  slotOwner_[static_cast<size_t>(slot)] = owner;
  return slot;
}

void AudioSystem::ReleaseSlot(int slot) {
  // An empty owner entry means the slot is already free, so a second release cannot put it in the
  // list twice.
  if (slot < 0 || slot >= kMaxSources || !slotOwner_[static_cast<size_t>(slot)]) return;
  // Queued before the slot can be handed out again, so the stop cannot hit the next owner's
  // sounds.
  SendStopSource(slot);
  slotOwner_[static_cast<size_t>(slot)] = nullptr;
  freeSlots_.push_back(slot);
}

// A voice number alone is not enough, as voices are reused. If voice 3 goes from token 10 to 11,
// token 10 stops counting at once, while 11 counts even before the mixer has seen its start.
bool AudioSystem::VoicePlaying(int voice, uint32_t token) const {
  if (voice < 0 || voice >= kMaxVoices || token == 0) return false;
  return voices_[static_cast<size_t>(voice)].token == token && mixer_->FinishedToken(voice) != token;
}

double AudioSystem::VoiceSeconds(int voice, uint32_t token) const {
  // Until the mixer applies the start, its position still belongs to the voice's previous sound.
  if (!VoicePlaying(voice, token) || mixer_->StartedToken(voice) != token) return 0.0;
  const VoiceBook& b = voices_[static_cast<size_t>(voice)];
  // Positions are in the clip's own frames: 66150 at 44100 Hz is 1.5 s, whatever the device rate.
  return b.clipRate > 0 ? mixer_->PositionFrames(voice) / b.clipRate : 0.0;
}

// Returns the voice, or -1 for an unknown or empty clip, a missing slot or no stream decoder. In
// those cases `token` and the books keep their values.
int AudioSystem::StartVoice(int slot, uint32_t clipId, bool loop, bool oneShot, float scale, uint32_t& token) {
  const ClipData* clip = ClipBank::Instance().Find(clipId);
  if (!clip || clip->frames == 0 || slot < 0) return -1;
  // A free voice; else the oldest one-shot; else the oldest voice.
  int pick = -1, oldestShot = -1, oldest = -1;
  for (int v = 0; v < kMaxVoices; ++v) {
    const VoiceBook& b = voices_[static_cast<size_t>(v)];
    if (!VoicePlaying(v, b.token)) {
      pick = v;
      break;
    }
    if (b.oneShot && (oldestShot < 0 || b.startedAt < voices_[static_cast<size_t>(oldestShot)].startedAt))
      oldestShot = v;
    if (oldest < 0 || b.startedAt < voices_[static_cast<size_t>(oldest)].startedAt) oldest = v;
  }
  // With all voices busy, one-shots started at 40 and 57 and a loop started at 3, the one-shot
  // from 40 gives way although the loop is older.
  if (pick < 0) pick = oldestShot >= 0 ? oldestShot : oldest;
  // Only peeked at: if no decoder can be had, no number is used up and the sound on the picked
  // voice plays on.
  const uint32_t next = nextToken_;
  // A long clip needs a stream decoder before the voice is taken.
  OggStream* stream = clip->streamed() ? AcquireStream(*clip, pick, next) : nullptr;
  if (clip->streamed() && !stream) return -1;
  token = nextToken_++;
  // Token 0 means no sound, so the counter skips it when it wraps.
  if (nextToken_ == 0) nextToken_ = 1;
  VoiceBook& b = voices_[static_cast<size_t>(pick)];
  b.token = token;
  // A running count rather than a clock, so no two starts tie when the oldest is looked for.
  b.startedAt = ++startCounter_;
  b.oneShot = oneShot;
  b.clipRate = clip->sampleRate;
  AudioCommand c;
  c.type = AudioCommandType::StartVoice;
  c.voice = static_cast<uint16_t>(pick);
  c.source = static_cast<uint16_t>(slot);
  c.token = token;
  c.clip = clip;
  c.stream = stream;
  c.flags = static_cast<uint8_t>((loop ? kVoiceLoop : 0) | (oneShot ? kVoiceOneShot : 0));
  c.a = scale;
  if (!Send(c) && stream) {
    for (StreamBook& s : streams_)
      if (s.stream.get() == stream) s.voice = -1;  // the mixer never saw it: free again
  }
  return pick;
}

OggStream* AudioSystem::AcquireStream(const ClipData& clip, int voice, uint32_t token) {
  // A stream is free once the mixer is done with it: its voice finished, or the voice was
  // started again since (the mixer applies starts in order, dropping the old stream).
  StreamBook* free = nullptr;
  for (StreamBook& s : streams_) {
    if (s.voice >= 0) {
      const uint32_t started = mixer_->StartedToken(s.voice);
      // The signed difference survives wrapping: started 2 against token 0xFFFFFFFE gives 4, which
      // is newer.
      if (mixer_->FinishedToken(s.voice) == s.token || static_cast<int32_t>(started - s.token) > 0) s.voice = -1;
    }
    // The loop goes on after a match so that every finished stream is marked free.
    if (s.voice < 0 && !free) free = &s;
  }
  if (!free) {
    if (static_cast<int>(streams_.size()) >= kMaxStreams) {
      if (!streamsFullLogged_)
        LogWarning("Audio: more than ", kMaxStreams, " long clips playing at once; '", clip.name, "' stays silent");
      streamsFullLogged_ = true;
      return nullptr;
    }
    streams_.push_back(StreamBook{std::make_unique<OggStream>()});
    // Taken after push_back, which may move the entries. The decoders sit behind unique_ptr, so
    // pointers the mixer holds stay valid.
    free = &streams_.back();
  }
  std::string error;
  // On failure the entry's voice is still -1, so the decoder remains available for the next clip.
  if (!free->stream->Open(clip, error)) {
    LogWarning("Audio: clip '", clip.name, "' cannot be streamed: ", error, "; it stays silent");
    return nullptr;
  }
  free->voice = voice;
  free->token = token;
  return free->stream.get();
}

void AudioSystem::SendSourceParams(int slot, float volume, float pitch, bool mute) {
  AudioCommand c;
  c.type = AudioCommandType::SourceParams;
  c.source = static_cast<uint16_t>(slot);
  c.a = volume;
  c.b = pitch;
  c.flags = mute ? kFlagOn : 0;
  Send(c);
}

void AudioSystem::SendSourcePause(int slot, bool paused) {
  AudioCommand c;
  c.type = AudioCommandType::SourcePause;
  c.source = static_cast<uint16_t>(slot);
  c.flags = paused ? kFlagOn : 0;
  Send(c);
}

void AudioSystem::SendStopSource(int slot) {
  AudioCommand c;
  c.type = AudioCommandType::StopSource;
  c.source = static_cast<uint16_t>(slot);
  Send(c);
}

void AudioSystem::SendStopVoice(int voice, uint32_t token) {
  AudioCommand c;
  c.type = AudioCommandType::StopVoice;
  c.voice = static_cast<uint16_t>(voice);
  c.token = token;
  Send(c);
}

void AudioSystem::SendVoiceLoop(int voice, uint32_t token, bool loop) {
  AudioCommand c;
  c.type = AudioCommandType::VoiceLoop;
  c.voice = static_cast<uint16_t>(voice);
  c.token = token;
  c.flags = loop ? kVoiceLoop : 0;
  Send(c);
}

void AudioSystem::SendVoiceSeek(int voice, uint32_t token, double seconds) {
  if (voice < 0 || voice >= kMaxVoices) return;
  // Seconds become frames of the clip, not of the device: 1.5 s of a 44100 Hz clip is frame 66150.
  const double frames = seconds * voices_[static_cast<size_t>(voice)].clipRate;
  AudioCommand c;
  c.type = AudioCommandType::VoiceSeek;
  c.voice = static_cast<uint16_t>(voice);
  c.token = token;
  c.seek = frames;
  Send(c);
}

// Sends both values whichever changed; the constructor uses it to pass on settings made before the
// system existed.
void AudioSystem::SendListener() {
  AudioCommand c;
  c.type = AudioCommandType::ListenerVolume;
  c.a = Listener().volume;
  Send(c);
  c.type = AudioCommandType::ListenerPause;
  c.flags = Listener().paused ? kFlagOn : 0;
  Send(c);
}

// Does not wait for room. The result lets StartVoice take back a stream whose start was dropped.
bool AudioSystem::Send(const AudioCommand& c) {
  if (mixer_->Push(c)) return true;
  if (!queueFullLogged_) LogWarning("Audio: the command queue is full; a sound command was dropped");
  queueFullLogged_ = true;
  return false;
}

// ---------------------------------------------------------------- listener

float AudioListener::volume() { return Listener().volume; }

void AudioListener::SetVolume(float v) {
  // NaN and infinities give silence rather than full volume.
  Listener().volume = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  for (AudioSystem* s : Listener().live) s->SendListener();
}

bool AudioListener::pause() { return Listener().paused; }

// Sources keep their own paused_ flags, so isPlaying stays true for a clip frozen this way, and
// lifting the pause does not resume sources paused one by one.
void AudioListener::SetPause(bool paused) {
  Listener().paused = paused;
  for (AudioSystem* s : Listener().live) s->SendListener();
}

}  // namespace engine
