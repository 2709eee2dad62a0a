// A streamed clip: the mixer's voice pulls decoded frames of a long Ogg Vorbis clip in
// small chunks while it plays, instead of the whole clip being decoded at load.
//
// Open runs on the main thread while no voice reads the stream (the audio system keeps a
// pool and hands a stream to one voice at a time); everything else runs on the thread
// that mixes, which never locks or logs here. Decoding is libvorbisfile's, reading the
// clip's bytes in memory; Open decodes the first stretch, which grows the decoder's
// buffers before the mixing side takes over.
//
// Frames are addressed on the voice's timeline: frame f of a looping voice is clip frame
// f mod length; the window holds a stretch of that timeline. When the voice wraps its
// position back by a loop's length it says so (Rebase), and the window follows. A jump
// (a seek, a long muted stretch) repositions the decoder instead of decoding through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct OggVorbis_File;

namespace engine {

struct ClipData;
struct OggMemory;

class OggStream {
 public:
  static constexpr int kWindowFrames = 8192;  // enough for a block at 4x pitch and 4x rate
  static constexpr int kSeekGap = 4096;       // frames ahead worth decoding through

  OggStream();
  ~OggStream();
  OggStream(const OggStream&) = delete;
  OggStream& operator=(const OggStream&) = delete;

  // Main thread: readies the stream at the clip's first frame (false, with a reason, when
  // the file cannot be opened; the voice then stays silent).
  bool Open(const ClipData& clip, std::string& error);

  // Mixing side. Makes frames lo..hi of the timeline readable as far as the window holds.
  void Ensure(int64_t lo, int64_t hi, bool loop);
  // Frame f, channel ch, scaled to -1..1; silence outside what is decoded.
  float At(int64_t f, int ch) const {
    const int64_t i = f - winStart_;
    if (i < 0 || i >= winCount_) return 0.0f;
    return static_cast<float>(
               window_[static_cast<size_t>(i) * static_cast<size_t>(channels_) + static_cast<size_t>(ch)]) *
           (1.0f / 32768.0f);
  }
  // The voice moved its position back by `frames` (a loop came round).
  void Rebase(int64_t frames) { winStart_ -= frames; }
  bool failed() const { return dead_; }

 private:
  int Decode(int16_t* dst, int want, bool loop);
  int Read(int16_t* dst, int frames);
  bool Restart();
  void SeekTo(int64_t f, bool loop);
  void Close();

  const ClipData* clip_ = nullptr;
  std::unique_ptr<OggVorbis_File> file_;
  std::unique_ptr<OggMemory> memory_;
  bool open_ = false;
  std::vector<int16_t> window_;
  std::vector<int16_t> scratch_;
  int channels_ = 1;
  int64_t winStart_ = 0;  // timeline frame of window_[0]
  int winCount_ = 0;
  uint64_t fileFrame_ = 0;  // stream frame the decoder gives next
  bool dead_ = false;
};

}  // namespace engine
