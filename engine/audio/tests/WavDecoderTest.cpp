// [WavDecoder] formats, loops, damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/WavDecoder.h"

namespace engine {
namespace {

// Builds a WAV file by hand: a fmt chunk from the given fields, then a data chunk.
struct WavBuilder {
  std::vector<uint8_t> bytes;
  void Tag(const char* t) { bytes.insert(bytes.end(), t, t + 4); }
  // Emits the low byte first, as RIFF requires, and drops anything above 16 bits: 0xFFFE becomes
  // FE FF.
  void U16(uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Copies memory unchanged, so values wider than a byte keep the host's byte order and match the
  // format on a little-endian machine.
  void Raw(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }

  // Assembles the whole file in order and patches the outer size last. `extensible` moves the real
  // format code into the longer fmt chunk, and `blockAlignDelta` falsifies the bytes per frame so
  // that a test can provoke the alignment check.
  static std::vector<uint8_t> Make(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                                   const std::vector<uint8_t>& data, bool extensible = false, int blockAlignDelta = 0) {
    WavBuilder w;
    w.Tag("RIFF");
    // Placeholder for the RIFF size, which is known only once all chunks are written.
    w.U32(0);
    w.Tag("WAVE");
    w.Tag("LIST");  // an unrelated chunk of odd size, padded, must be skipped
    // The size counts the three payload bytes but not the pad byte, so a reader must round it up
    // to an even number to find the next chunk.
    w.U32(3);
    w.Raw("abc", 3);
    w.bytes.push_back(0);
    w.Tag("fmt ");
    // 40 is the 16 basic bytes, the 2-byte extension length and the 22 bytes it announces.
    w.U32(extensible ? 40 : 16);
    w.U16(extensible ? 0xFFFE : format);
    w.U16(channels);
    w.U32(rate);
    // Bytes per frame: stereo 16-bit gives 2 * 16 / 8 = 4. The division truncates, so mono 12-bit
    // gives 1.
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8 + blockAlignDelta);
    w.U32(rate * align);
    w.U16(align);
    w.U16(bits);
    if (extensible) {
      // The 22 bytes that follow are the valid bits (2), the channel mask (4) and the sub-format
      // GUID (16).
      w.U16(22);
      w.U16(bits);
      w.U32(0);
      // The sub-format GUID begins with the plain format code, and the 14 tail bytes complete it.
      w.U16(format);
      const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      w.Raw(guidTail, 14);
    }
    w.Tag("data");
    w.U32(static_cast<uint32_t>(data.size()));
    w.Raw(data.data(), data.size());
    // The RIFF size leaves out the tag and the size field itself, hence the 8.
    const uint32_t riff = static_cast<uint32_t>(w.bytes.size() - 8);
    std::memcpy(w.bytes.data() + 4, &riff, 4);
    return w.bytes;
  }
};

template <class T>
std::vector<uint8_t> Bytes(const std::vector<T>& v) {
  std::vector<uint8_t> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

TEST(WavDecoder, DecodesEverySupportedSampleFormat) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int channels;
    std::vector<float> expected;
  };
  // Integers are scaled by half their range: 8-bit is centred on 128, so 255 gives (255 - 128) /
  // 128, and the 24-bit bytes 00 00 40 read as 0x400000 / 0x800000 = 0.5. The float -2.0 must be
  // clamped to -1. When folding four channels, each side averages two inputs: (0.5 + 0) / 2 =
  // 0.25.
  const std::vector<Case> cases = {
      {"8-bit unsigned", WavBuilder::Make(1, 1, 8000, 8, {0, 128, 255}), 1, {-1.0f, 0.0f, 127.0f / 128.0f}},
      {"16-bit",
       WavBuilder::Make(1, 1, 44100, 16, Bytes(std::vector<int16_t>{-32768, 0, 16384})),
       1,
       {-1.0f, 0.0f, 0.5f}},
      {"24-bit", WavBuilder::Make(1, 1, 48000, 24, {0x00, 0x00, 0x80, 0x00, 0x00, 0x40}), 1, {-1.0f, 0.5f}},
      {"32-bit int", WavBuilder::Make(1, 1, 48000, 32, Bytes(std::vector<int32_t>{-1073741824})), 1, {-0.5f}},
      {"float", WavBuilder::Make(3, 1, 48000, 32, Bytes(std::vector<float>{0.25f, -2.0f})), 1, {0.25f, -1.0f}},
      {"double", WavBuilder::Make(3, 1, 48000, 64, Bytes(std::vector<double>{-0.75})), 1, {-0.75f}},
      {"extensible 16-bit stereo",
       WavBuilder::Make(1, 2, 48000, 16, Bytes(std::vector<int16_t>{16384, -16384}), true),
       2,
       {0.5f, -0.5f}},
      {"four channels fold to stereo",
       WavBuilder::Make(1, 4, 48000, 16, Bytes(std::vector<int16_t>{16384, 0, 0, 16384})),
       2,
       {0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    DecodedAudio out;
    std::string error;
    ASSERT_TRUE(DecodeWav(c.file, out, error)) << c.what << ": " << error;
    EXPECT_EQ(out.channels, c.channels) << c.what;
    // Must be an ASSERT: the loop below indexes both vectors up to the expected size.
    ASSERT_EQ(out.samples.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(out.samples[i], c.expected[i], 1e-6f) << c.what << " #" << i;
    EXPECT_FALSE(out.truncated) << c.what;
  }
}

TEST(WavDecoder, RejectsUnusableFilesWithAReason) {
  const std::vector<uint8_t> pcm = Bytes(std::vector<int16_t>{1, 2, 3, 4});
  std::vector<uint8_t> noData = WavBuilder::Make(1, 1, 48000, 16, pcm);
  // The data tag sits before its 4-byte size and the payload, so it starts payload + 8 bytes from
  // the end. One changed letter makes it an unknown chunk.
  noData[noData.size() - pcm.size() - 8] = 'x';  // rename the data chunk
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  };
  // Each file breaks one rule, and `reason` is a word the message must contain. For bad block
  // align, mono 16-bit needs 2 bytes per frame but the header says 2 + 3 = 5.
  const std::vector<Case> cases = {
      {"empty", {}, "RIFF"},
      {"not wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "RIFF"},
      {"no fmt", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "fmt"},
      {"no data", noData, "data"},
      {"compressed", WavBuilder::Make(2, 1, 48000, 4, pcm), "format"},
      {"12-bit", WavBuilder::Make(1, 1, 48000, 12, pcm), "bits"},
      {"no channels", WavBuilder::Make(1, 0, 48000, 16, pcm), "channel"},
      {"nine channels", WavBuilder::Make(1, 9, 48000, 16, pcm), "channel"},
      {"rate 0", WavBuilder::Make(1, 1, 0, 16, pcm), "rate"},
      {"rate 10 MHz", WavBuilder::Make(1, 1, 10000000, 16, pcm), "rate"},
      {"bad block align", WavBuilder::Make(1, 1, 48000, 16, pcm, false, 3), "alignment"},
      {"no samples", WavBuilder::Make(1, 1, 48000, 16, {}), "samples"},
  };
  for (const Case& c : cases) {
    DecodedAudio out;
    std::string error;
    EXPECT_FALSE(DecodeWav(c.file, out, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // A refused file must leave no partial samples behind.
    EXPECT_TRUE(out.samples.empty()) << c.what;
  }
}

TEST(WavDecoder, TruncatedDataDecodesWhatIsThere) {
  std::vector<uint8_t> file = WavBuilder::Make(1, 1, 48000, 16, Bytes(std::vector<int16_t>{100, 200, 300, 400}));
  // 5 of the 8 data bytes remain while the header still announces 8: two whole samples and one
  // stray byte, which must not become a third.
  file.resize(file.size() - 3);  // cuts the last sample and a half
  DecodedAudio out;
  std::string error;
  ASSERT_TRUE(DecodeWav(file, out, error)) << error;
  EXPECT_TRUE(out.truncated);
  EXPECT_EQ(out.frames(), 2u);
}

TEST(WavDecoder, RoundTripsSixteenBitWithItsLoop) {
  DecodedAudio a;
  a.sampleRate = 44100;
  a.channels = 2;
  // Interleaved samples: 200 values in two channels make 100 frames, so the loop end of 100 set
  // below is one past the last frame.
  for (int i = 0; i < 200; ++i) a.samples.push_back(static_cast<float>(i % 50) / 50.0f - 0.5f);
  a.hasLoop = true;
  a.loopStart = 0;
  a.loopEnd = 100;
  DecodedAudio b;
  std::string error;
  ASSERT_TRUE(DecodeWav(EncodeWav16(a), b, error)) << error;
  EXPECT_EQ(b.sampleRate, 44100);
  EXPECT_EQ(b.channels, 2);
  ASSERT_EQ(b.samples.size(), a.samples.size());
  // The tolerance is a little over one 16-bit step (1 / 32768), enough for the rounding of the
  // encoder.
  for (size_t i = 0; i < a.samples.size(); ++i) EXPECT_NEAR(b.samples[i], a.samples[i], 1.0f / 32000.0f);
  EXPECT_TRUE(b.hasLoop);
  EXPECT_EQ(b.loopStart, 0u);
  EXPECT_EQ(b.loopEnd, 100u);
}

TEST(WavDecoder, IgnoresALoopOutsideTheClip) {
  DecodedAudio a;
  a.sampleRate = 8000;
  a.channels = 1;
  a.samples.assign(10, 0.1f);
  a.hasLoop = true;
  a.loopStart = 0;
  a.loopEnd = 10;
  std::vector<uint8_t> file = EncodeWav16(a);
  DecodedAudio b;
  std::string error;
  ASSERT_TRUE(DecodeWav(file, b, error));
  // Shows that the loop is accepted while intact, so its loss below can only come from the changed
  // byte.
  EXPECT_TRUE(b.hasLoop);
  // Move the loop end past the last frame: the decoder drops the loop, keeps the samples.
  for (size_t i = 12; i + 4 < file.size(); ++i)
    if (std::memcmp(file.data() + i, "smpl", 4) == 0) file[i + 8 + 36 + 12] = 50;
  // The changed byte is the low byte of the loop's end: 8 bytes of chunk header, 36 of fixed
  // fields, then 12 into the first loop entry. The end becomes 50 in a clip of 10 frames. `b`
  // still holds the first result, so this also checks that its loop flag is cleared.
  ASSERT_TRUE(DecodeWav(file, b, error));
  EXPECT_FALSE(b.hasLoop);
  EXPECT_EQ(b.frames(), 10u);
}

}  // namespace
}  // namespace engine
