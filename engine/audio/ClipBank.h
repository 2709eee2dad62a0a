// The clip store: name -> id -> 16-bit PCM (or, for a long clip, its Ogg Vorbis file,
// decoded while it plays), shared by every AudioSystem of the process. Clips are
// immutable once added and live until the process ends, so the mixer may hold raw
// pointers to their samples with no reference counting on the audio thread.
// Lookups and inserts take a mutex (main and loader threads only; never the mixer).
//
// Files: GeneratedDir()/sounds/NAME.ogg or NAME.wav, else AssetsDir()/sounds/ the same.
// An Ogg clip longer than kStreamSeconds is kept encoded and streamed.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/OggDecoder.h"
#include "engine/audio/WavDecoder.h"

namespace engine {

struct ClipData {
  std::string name;
  int sampleRate = 0;
  int channels = 0;
  uint32_t frames = 0;
  bool loopHint = false;
  std::vector<int16_t> samples;  // interleaved; empty for a streamed clip
  // A streamed clip: its Ogg Vorbis file and where the clip starts in it.
  std::vector<uint8_t> encoded;
  uint32_t streamStart = 0;
  bool streamed() const { return !encoded.empty(); }
};

inline constexpr double kStreamSeconds = 10.0;

// Float samples (-1..1) to 16-bit, rounded and clamped.
std::vector<int16_t> ToPcm16(const std::vector<float>& samples);

// Names are plain file stems: letters, digits, '_', '-', '.', not starting with '.'.
bool IsValidClipName(std::string_view name);

class ClipBank {
 public:
  static ClipBank& Instance();

  uint32_t Resolve(std::string_view name);  // loads on a miss; 0 when missing (logged once)
  void Prefetch(std::string_view name);     // thread-safe; decodes ahead of Resolve
  uint32_t Add(std::string name, DecodedAudio audio);
  const ClipData* Find(uint32_t id) const;

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  bool Lookup(std::string_view name, uint32_t& id) const;
  uint32_t Insert(std::string_view name, std::unique_ptr<ClipData> clip);  // nullptr: remember the miss
  std::unique_ptr<ClipData> LoadFile(std::string_view name) const;
  static std::unique_ptr<ClipData> FromOgg(std::string_view name, const std::string& path, std::vector<uint8_t> bytes);
  static std::unique_ptr<ClipData> FromWav(std::string_view name, const std::string& path,
                                           const std::vector<uint8_t>& bytes);

  mutable std::mutex mu_;
  std::vector<std::unique_ptr<ClipData>> clips_;                             // index id - 1
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> byName_;  // 0 = known missing
};

}  // namespace engine
