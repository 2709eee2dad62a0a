/*
 * Turns mono samples into a complete Ogg Vorbis stream in memory, which WriteOgg then puts in a
 * file. Samples pass through libvorbis as blocks, then packets, then Ogg pages, and Append
 * collects the pages in order. The three header packets must go in before any audio. Encoder holds
 * the library state, so a throw on the way still releases it.
 */
#include "tools/assetgen/common/Ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace assetgen {
namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Owns libvorbis's encoder state for one stream.
struct Encoder {
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state os;
  // Set once the stream, block and analysis state exist. Until then the destructor must leave them
  // alone, as they are uninitialised memory.
  bool dsp = false;

  Encoder() {
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
  }
  ~Encoder() {
    // Released in reverse order of set-up, since the later structures rely on the earlier ones.
    if (dsp) {
      ogg_stream_clear(&os);
      vorbis_block_clear(&vb);
      vorbis_dsp_clear(&vd);
    }
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  }
  // A copy would free the same library memory twice.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

}  // namespace

std::vector<uint8_t> EncodeOgg(const std::vector<float>& mono, int rate, const OggOptions& options) {
  if (mono.empty()) throw std::runtime_error("no samples to encode");
  const long frames = static_cast<long>(mono.size());
  // Capped at the clip's own length: a loop of 1000 frames gets 1000 of padding, not 2048. A loop
  // of 5000 gets 2048 on each side, 9096 samples in all, with LOOPSTART 2048 and LOOPLENGTH 5000.
  const long pad = options.loop ? std::min<long>(options.loopPad, frames) : 0;
  // The stream: [loop tail] loop [loop head] for a loop, the clip as it is otherwise.
  std::vector<float> input;
  input.reserve(static_cast<size_t>(frames + 2 * pad));
  input.insert(input.end(), mono.end() - pad, mono.end());
  input.insert(input.end(), mono.begin(), mono.end());
  input.insert(input.end(), mono.begin(), mono.begin() + pad);

  Encoder e;
  if (vorbis_encode_init_vbr(&e.vi, 1, rate, options.quality) != 0)
    throw std::runtime_error("the Vorbis encoder refuses its settings");
  vorbis_comment_add_tag(&e.vc, "ENCODER", "calmora assetgen");
  if (options.loop) {
    vorbis_comment_add_tag(&e.vc, "LOOPSTART", std::to_string(pad).c_str());
    vorbis_comment_add_tag(&e.vc, "LOOPLENGTH", std::to_string(frames).c_str());
  }
  if (vorbis_analysis_init(&e.vd, &e.vi) != 0 || vorbis_block_init(&e.vd, &e.vb) != 0)
    throw std::runtime_error("the Vorbis encoder cannot start");
  ogg_stream_init(&e.os, 0x43616c6d);  // a fixed serial keeps the bytes reproducible
  e.dsp = true;

  std::vector<uint8_t> out;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&e.vd, &e.vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&e.os, &header);
  ogg_stream_packetin(&e.os, &comments);
  ogg_stream_packetin(&e.os, &codebooks);
  // Flushing forces the headers out although their page is not full, so audio begins on a fresh
  // page as Ogg Vorbis requires.
  ogg_page page;
  while (ogg_stream_flush(&e.os, &page) != 0) Append(out, page);

  constexpr long kChunk = 4096;
  long at = 0;
  const long total = static_cast<long>(input.size());
  bool eos = false;
  // Ends on the page marked as last, not when the samples run out, because the encoder still holds
  // back audio then.
  while (!eos) {
    if (at < total) {
      // 9096 samples go in as 4096, 4096 and 904.
      const long n = std::min(kChunk, total - at);
      float** buffer = vorbis_analysis_buffer(&e.vd, static_cast<int>(n));
      std::copy(input.begin() + at, input.begin() + at + n, buffer[0]);
      vorbis_analysis_wrote(&e.vd, static_cast<int>(n));
      at += n;
    } else {
      vorbis_analysis_wrote(&e.vd, 0);  // end of stream
    }
    while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
      vorbis_analysis(&e.vb, nullptr);
      vorbis_bitrate_addblock(&e.vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.vd, &packet) == 1) {
        ogg_stream_packetin(&e.os, &packet);
        while (ogg_stream_pageout(&e.os, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  return out;
}

void WriteOgg(const std::string& path, const std::vector<float>& mono, int rate, const OggOptions& options) {
  // Encoding comes before opening, so a failed encode leaves an existing file untouched.
  const std::vector<uint8_t> bytes = EncodeOgg(mono, rate, options);
  std::ofstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace assetgen
