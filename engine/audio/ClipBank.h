// The clip store: name -> id -> decoded float PCM, shared by every AudioSystem of the
// process. Clips are immutable once added and live until the process ends, so the mixer
// may hold raw pointers to their samples with no reference counting on the audio thread.
// Lookups and inserts take a mutex (main and loader threads only; never the mixer).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/WavDecoder.h"

namespace engine {

struct ClipData {
  std::string name;
  int sampleRate = 0;
  int channels = 0;
  uint32_t frames = 0;
  bool loopHint = false;
  std::vector<float> samples;  // interleaved
};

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

  mutable std::mutex mu_;
  std::vector<std::unique_ptr<ClipData>> clips_;                             // index id - 1
  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> byName_;  // 0 = known missing
};

}  // namespace engine
