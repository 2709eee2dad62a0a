// AudioSource and the clip helpers: the main-thread face of the audio system.
#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/audio/Audio.h"
#include "engine/audio/ClipBank.h"
#include "engine/core/Log.h"

namespace engine {

// Turns what a game object asks for into slot and voice requests on the world's AudioSystem. A
// source borrows a mixer slot the first time it needs one, and each played clip gets a voice
// identified by number and token together. The slot counts only while systemSerial_ matches the
// running system, so methods compare serials before they use it. Fields may be written directly:
// the sent values record what the mixer was last told, and the system's frame sync forwards the
// differences. Clip helpers go through the shared ClipBank.
ENGINE_REGISTER_COMPONENT(AudioSource);
ENGINE_REGISTER_COMPONENT(AudioListener);

// ---------------------------------------------------------------- clips

ClipAsset LoadClip(std::string_view name) {
  ClipAsset a;
  a.name = std::string(name);
  a.id = ClipBank::Instance().Resolve(name);
  return a;
}

bool GetClipInfo(const ClipAsset& clip, ClipInfo& info) {
  // An id wins over the name. A clip with only a name is resolved here, which may decode it, but
  // the caller's clip does not receive the id.
  uint32_t id = clip.id ? clip.id : (clip.name.empty() ? 0 : ClipBank::Instance().Resolve(clip.name));
  const ClipData* c = ClipBank::Instance().Find(id);
  if (!c) return false;
  info.sampleRate = c->sampleRate;
  info.channels = c->channels;
  info.frames = c->frames;
  // 66150 frames at 44100 Hz give 1.5 seconds; a rate of zero gives 0 instead of a division by
  // zero.
  info.length = c->sampleRate > 0 ? static_cast<float>(c->frames) / static_cast<float>(c->sampleRate) : 0.0f;
  info.loopHint = c->loopHint;
  return true;
}

ClipAsset CreateClip(std::string name, int sampleRate, int channels, std::vector<float> samples) {
  ClipAsset a;
  a.name = name;
  // Samples must form whole frames: three samples are fine for mono but not for stereo. A refused
  // clip keeps its name with id 0, and the bank is not touched.
  if (sampleRate < kWavMinRate || sampleRate > kWavMaxRate || (channels != 1 && channels != 2) || samples.empty() ||
      samples.size() % static_cast<size_t>(channels) != 0) {
    LogWarning("Audio: clip '", name, "' was made with an unusable format; it stays silent");
    return a;
  }
  // One NaN or infinity would spread through the mix, so such samples become silence.
  for (float& s : samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
  DecodedAudio d;
  d.sampleRate = sampleRate;
  d.channels = channels;
  d.samples = std::move(samples);
  a.id = ClipBank::Instance().Add(std::move(name), std::move(d));
  return a;
}

// ---------------------------------------------------------------- AudioSource

AudioSource::~AudioSource() { ReleaseSlot(); }

void AudioSource::Visit(FieldVisitor& v) {
  v.Field("clip", clip);
  v.Field("loop", loop);
  v.Field("volume", volume);
  v.Field("pitch", pitch);
  v.Field("playOnAwake", playOnAwake);
  v.Field("mute", mute);
}

void AudioSource::Dump(DumpSink& sink) const {
  if (!clip.name.empty()) sink.Set("audioClip", clip.name);
  sink.Set("audioPlaying", isPlaying());
}

// Null while the component has no object or its world has no audio system, so callers must test
// the result.
AudioSystem* AudioSource::System() const { return gameObject() ? AudioSystem::Of(world()) : nullptr; }

// Makes slot_ usable with this system. A slot from an earlier system fails the serial test and is
// replaced, and the voice and pause state tied to it are forgotten.
bool AudioSource::EnsureSlot(AudioSystem& sys) {
  if (slot_ >= 0 && systemSerial_ == sys.serial_) return true;
  slot_ = sys.AcquireSlot(this);
  systemSerial_ = sys.serial_;
  mainVoice_ = -1;
  mainToken_ = 0;
  paused_ = false;
  if (slot_ < 0) return false;
  // The slot's previous owner may have left it paused.
  sys.SendSourcePause(slot_, false);
  SendParams(sys);
  return true;
}

// Loop is missing here because it belongs to a voice, not to the slot.
void AudioSource::SendParams(AudioSystem& sys) {
  sys.SendSourceParams(slot_, volume, pitch, mute);
  sentVolume_ = volume;
  sentPitch_ = pitch;
  sentMute_ = mute;
}

// Can be called repeatedly: OnDestroy and the destructor both come here, and the second call finds
// slot_ at -1.
void AudioSource::ReleaseSlot() {
  if (slot_ < 0) return;
  AudioSystem* sys = System();
  if (sys && sys->serial_ == systemSerial_) sys->ReleaseSlot(slot_);
  slot_ = -1;
  mainVoice_ = -1;
  mainToken_ = 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake && (clip.id != 0 || !clip.name.empty())) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
  Stop();
  ReleaseSlot();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    LogDebug("Audio: '", name(), "' cannot play while its source is disabled");
    return;
  }
  AudioSystem* sys = System();
  if (!sys) return;
  // The id is stored in the clip, so a successful lookup happens once; a failed one is tried again
  // on the next Play.
  if (clip.id == 0 && !clip.name.empty()) clip.id = ResolveAsset(AssetKind::Clip, clip.name);
  if (!EnsureSlot(*sys)) return;
  // Restart: the old voice fades out over a few milliseconds while the new one starts;
  // one-shots of the source carry on.
  if (sys->VoicePlaying(mainVoice_, mainToken_)) sys->SendStopVoice(mainVoice_, mainToken_);
  if (paused_) {
    paused_ = false;
    sys->SendSourcePause(slot_, false);
  }
  // Sent ahead of the start so that the new voice begins with the current volume, pitch and mute.
  SendParams(*sys);
  // SyncSources compares this with clip.id and stops the source when they differ.
  playingClipId_ = clip.id;
  sentLoop_ = loop;
  mainVoice_ = clip.id ? sys->StartVoice(slot_, clip.id, loop, false, 1.0f, mainToken_) : -1;
}

// The voice is forgotten even when no system is left to tell.
void AudioSource::Stop() {
  AudioSystem* sys = System();
  mainVoice_ = -1;
  mainToken_ = 0;
  if (!sys || slot_ < 0 || systemSerial_ != sys->serial_) return;
  sys->SendStopSource(slot_);
  // The slot is resumed only after the stop is queued, so the held clip does not carry on, and
  // later sounds do not start frozen.
  if (paused_) sys->SendSourcePause(slot_, false);
  paused_ = false;
}

// Pausing acts on the slot, so the source's one-shots freeze along with its clip.
void AudioSource::Pause() {
  AudioSystem* sys = System();
  if (!sys || slot_ < 0 || systemSerial_ != sys->serial_ || paused_) return;
  paused_ = true;
  sys->SendSourcePause(slot_, true);
}

void AudioSource::UnPause() {
  AudioSystem* sys = System();
  if (!sys || slot_ < 0 || systemSerial_ != sys->serial_ || !paused_) return;
  paused_ = false;
  sys->SendSourcePause(slot_, false);
}

void AudioSource::PlayOneShot(const ClipAsset& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    LogDebug("Audio: '", name(), "' cannot play a one-shot while its source is disabled");
    return;
  }
  AudioSystem* sys = System();
  if (!sys) return;
  uint32_t id = oneShot.id ? oneShot.id : ResolveAsset(AssetKind::Clip, oneShot.name);
  if (id == 0 || !EnsureSlot(*sys)) return;
  // Fields written since the last frame sync would otherwise reach the mixer after the one-shot
  // had started.
  if (volume != sentVolume_ || pitch != sentPitch_ || mute != sentMute_) SendParams(*sys);
  // The token is dropped, so a one-shot cannot be stopped or moved alone; Stop ends it with the
  // rest of the source.
  uint32_t token = 0;
  sys->StartVoice(slot_, id, false, true, std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f, token);
}

bool AudioSource::isPlaying() const {
  if (paused_ || mainVoice_ < 0) return false;
  AudioSystem* sys = System();
  return sys && sys->serial_ == systemSerial_ && sys->VoicePlaying(mainVoice_, mainToken_);
}

float AudioSource::time() const {
  AudioSystem* sys = System();
  if (!sys || sys->serial_ != systemSerial_) return 0.0f;
  return static_cast<float>(sys->VoiceSeconds(mainVoice_, mainToken_));
}

void AudioSource::SetTime(float seconds) {
  AudioSystem* sys = System();
  if (!sys || sys->serial_ != systemSerial_ || !sys->VoicePlaying(mainVoice_, mainToken_)) return;
  // Negative times and NaN both become 0, since std::max keeps its first argument when the
  // comparison fails.
  sys->SendVoiceSeek(mainVoice_, mainToken_, std::max(0.0, static_cast<double>(seconds)));
}

void AudioSource::SetClip(const ClipAsset& c) {
  // A paused source reports isPlaying as false, so paused_ is tested too.
  if (isPlaying() || paused_) Stop();
  clip = c;
}

// Without a slot the value is only stored; EnsureSlot sends it when a slot is taken.
void AudioSource::SetVolume(float v) {
  volume = v;
  AudioSystem* sys = System();
  if (sys && slot_ >= 0 && sys->serial_ == systemSerial_) SendParams(*sys);
}

void AudioSource::SetPitch(float p) {
  pitch = p;
  AudioSystem* sys = System();
  if (sys && slot_ >= 0 && sys->serial_ == systemSerial_) SendParams(*sys);
}

void AudioSource::SetMute(bool m) {
  mute = m;
  AudioSystem* sys = System();
  if (sys && slot_ >= 0 && sys->serial_ == systemSerial_) SendParams(*sys);
}

void AudioSource::SetLoop(bool l) {
  loop = l;
  AudioSystem* sys = System();
  if (sys && sys->serial_ == systemSerial_ && sys->VoicePlaying(mainVoice_, mainToken_)) {
    sys->SendVoiceLoop(mainVoice_, mainToken_, l);
    // Recorded so that the next SyncSources does not send the same change again.
    sentLoop_ = l;
  }
}

}  // namespace engine
