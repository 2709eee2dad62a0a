/*
 * Maps clip names to small integer ids and keeps the decoded or encoded clip behind each id.
 * Resolve and Prefetch share one path: Lookup under the mutex, then LoadFile with no lock held,
 * then Insert under the mutex again. Two threads may therefore load the same name at once, and
 * Insert settles which result stays. Failed loads are stored too, as id 0, so a bad name costs one
 * disk search and one warning in the usual case.
 */
#include "engine/audio/ClipBank.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/assets/Registry.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Scene files say "clip:NAME"; the scene loader resolves on the main thread and may
// prefetch on its worker.
const bool kRegistered = [] {
  // The lambdas fetch the bank only when called, so registering during static initialisation does
  // not construct it.
  RegisterAssetKind(AssetKind::Clip,
                    AssetResolver{[](std::string_view name) { return ClipBank::Instance().Resolve(name); },
                                  [](std::string_view name) { ClipBank::Instance().Prefetch(name); }});
  return true;
}();

}  // namespace

// The name becomes part of a file path in LoadFile. Since separators and a leading dot are
// refused, it stays a single file name inside the sounds directories.
bool IsValidClipName(std::string_view name) {
  if (name.empty() || name.size() > 128 || name.front() == '.') return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

ClipBank& ClipBank::Instance() {
  (void)kRegistered;
  static ClipBank bank;
  return bank;
}

bool ClipBank::Lookup(std::string_view name, uint32_t& id) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = byName_.find(name);
  if (it == byName_.end()) return false;
  id = it->second;
  return true;
}

// The id is the size after the push, so the first clip gets 1 and sits at index 0. A null clip
// adds nothing to clips_ but still records the name with id 0.
uint32_t ClipBank::Insert(std::string_view name, std::unique_ptr<ClipData> clip) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = byName_.find(name);
  if (it != byName_.end()) return it->second;  // another thread got there first
  uint32_t id = 0;
  if (clip) {
    clips_.push_back(std::move(clip));
    id = static_cast<uint32_t>(clips_.size());
  }
  byName_.emplace(std::string(name), id);
  return id;
}

std::vector<int16_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    // clamp cannot repair NaN, so non-finite samples become silence first. Full scale maps to
    // 32767 and -32767; 0.5 gives 16383.5, which rounds to 16384.
    const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    out[i] = static_cast<int16_t>(std::lround(x * 32767.0f));
  }
  return out;
}

std::unique_ptr<ClipData> ClipBank::FromOgg(std::string_view name, const std::string& path,
                                            std::vector<uint8_t> bytes) {
  auto clip = std::make_unique<ClipData>();
  clip->name = std::string(name);
  OggClipInfo info;
  std::string error;
  if (!ProbeOgg(bytes, info, error)) {
    LogWarning("Audio: cannot decode clip '", name, "' (", path, "): ", error);
    return nullptr;
  }
  // At 44100 Hz the limit is 441000 frames. A length of 0 means unknown, and such a file takes the
  // full decode below.
  if (info.frames > 0 && static_cast<double>(info.frames) > kStreamSeconds * info.sampleRate) {
    // Long: kept as it is on disk and decoded in small steps while it plays.
    clip->encoded = std::move(bytes);
    clip->streamStart = info.start;
  } else if (!DecodeOgg16(bytes, info, clip->samples, error)) {
    LogWarning("Audio: cannot decode clip '", name, "' (", path, "): ", error);
    return nullptr;
  } else if (info.truncated) {
    LogWarning("Audio: clip '", name, "' (", path, ") is truncated; playing what is there");
  }
  // These are copied after decoding because DecodeOgg16 may correct the frame count and drop the
  // loop flag.
  clip->sampleRate = info.sampleRate;
  clip->channels = info.channels;
  clip->frames = info.frames;
  clip->loopHint = info.hasLoop;
  return clip;
}

std::unique_ptr<ClipData> ClipBank::FromWav(std::string_view name, const std::string& path,
                                            const std::vector<uint8_t>& bytes) {
  DecodedAudio audio;
  std::string error;
  if (!DecodeWav(bytes, audio, error)) {
    LogWarning("Audio: cannot decode clip '", name, "' (", path, "): ", error);
    return nullptr;
  }
  if (audio.truncated) LogWarning("Audio: clip '", name, "' (", path, ") is truncated; playing what is there");
  auto clip = std::make_unique<ClipData>();
  clip->name = std::string(name);
  clip->sampleRate = audio.sampleRate;
  clip->channels = audio.channels;
  clip->frames = audio.frames();
  clip->loopHint = audio.hasLoop;
  clip->samples = ToPcm16(audio.samples);
  return clip;
}

std::unique_ptr<ClipData> ClipBank::LoadFile(std::string_view name) const {
  if (!IsValidClipName(name)) {
    LogWarning("Audio: invalid clip name '", name, "'");
    return nullptr;
  }
  const std::filesystem::path dirs[] = {std::filesystem::path(GeneratedDir()) / "sounds",
                                        std::filesystem::path(AssetsDir()) / "sounds"};
  for (const auto& dir : dirs) {
    for (const char* ext : {".ogg", ".wav"}) {
      const std::string path = (dir / (std::string(name) + ext)).string();
      std::vector<uint8_t> bytes;
      std::string why;
      if (!ReadFileBytes(path, bytes, &why)) {
        // Only this exact text moves the search on. Any other read error, or a file that fails to
        // decode, ends it without trying the remaining candidates.
        if (why == "not found") continue;
        LogWarning("Audio: clip '", name, "' (", path, ") ", why, "; it stays silent");
        return nullptr;
      }
      return ext[1] == 'o' ? FromOgg(name, path, std::move(bytes)) : FromWav(name, path, bytes);
    }
  }
  LogWarning("Audio: clip '", name, "' not found in ", dirs[0].string(), " or ", dirs[1].string());
  return nullptr;
}

uint32_t ClipBank::Resolve(std::string_view name) {
  uint32_t id = 0;
  // A known missing name also counts as found here, with id 0.
  if (Lookup(name, id)) return id;
  return Insert(name, LoadFile(name));
}

void ClipBank::Prefetch(std::string_view name) {
  uint32_t id = 0;
  if (Lookup(name, id)) return;
  Insert(name, LoadFile(name));
}

uint32_t ClipBank::Add(std::string name, DecodedAudio audio) {
  auto clip = std::make_unique<ClipData>();
  clip->name = name;
  clip->sampleRate = audio.sampleRate;
  clip->channels = audio.channels;
  clip->frames = audio.frames();
  clip->loopHint = audio.hasLoop;
  clip->samples = ToPcm16(audio.samples);
  std::lock_guard<std::mutex> lock(mu_);
  clips_.push_back(std::move(clip));
  uint32_t id = static_cast<uint32_t>(clips_.size());
  // Adding an existing name points it at the new clip. The old clip keeps its id and its memory,
  // so pointers to it remain valid.
  byName_[std::move(name)] = id;
  return id;
}

const ClipData* ClipBank::Find(uint32_t id) const {
  std::lock_guard<std::mutex> lock(mu_);
  // The pointer outlives the lock: growing clips_ moves the unique_ptrs, not the ClipData they
  // own.
  return id >= 1 && id <= clips_.size() ? clips_[id - 1].get() : nullptr;
}

}  // namespace engine
