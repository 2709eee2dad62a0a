// [WebpImage] generated sprites come back from WebP as they were drawn (exactly where they
// have transparency, within a few levels where the opaque textures are coded lossy), the
// right way up; damaged files give nothing and a log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "tools/assetgen/common/Webp.h"

namespace engine {
namespace {

// A picture with a gradient, a hard edge and (optionally) transparent corners; rows top first.
std::vector<uint8_t> Picture(int w, int h, bool alpha) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
      p[2] = x < w / 2 ? 40 : 200;
      p[3] = alpha && (x + y < 8) ? 0 : (alpha && x > w - 6 ? 128 : 255);
    }
  return px;
}

TEST(WebpImage, SpritesComeBackAsDrawnTheRightWayUp) {
  const int w = 48, h = 32;
  struct Case {
    const char* what;
    bool alpha;
    double farShare;  // of channel values more than 8 levels off
  };
  for (const Case c : {Case{"transparent: lossless", true, 0.0}, Case{"opaque: lossy", false, 0.03}}) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> src = Picture(w, h, c.alpha);
    const std::vector<uint8_t> file = assetgen::EncodePicture(w, h, src.data());
    TexturePtr t = Texture::DecodeWebP(file.data(), file.size());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width(), w);
    ASSERT_EQ(t->height(), h);
    long far = 0, total = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t got = t->GetPixel32(x, h - 1 - y);  // the texture keeps the bottom row first
        const uint8_t* want = &src[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4];
        for (int k = 0; k < 4; ++k) {
          const int d = std::abs(static_cast<int>((got >> (8 * k)) & 0xFFu) - want[k]);
          far += d > 8 ? 1 : 0;
          total += d;
        }
      }
    // Lossy coding blurs the colour of a hard edge a little; everything else stays close.
    EXPECT_LE(static_cast<double>(far) / (w * h * 4), c.farShare);
    EXPECT_LE(static_cast<double>(total) / (w * h * 4), c.alpha ? 0.0 : 2.0) << "mean difference in levels";
  }
}

// A sprite file's copy is dropped after upload and read again from the WebP file.
TEST(WebpImage, ADroppedCopyIsReadAgainFromTheFile) {
  const std::vector<uint8_t> src = Picture(24, 16, true);
  const std::vector<uint8_t> file = assetgen::EncodePicture(24, 16, src.data());
  const auto path = std::filesystem::temp_directory_path() / ("calmora-webp-" + std::to_string(::getpid()) + ".webp");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  TexturePtr t = Texture::LoadWebP(path.string());
  ASSERT_NE(t, nullptr);
  const uint32_t corner = t->GetPixel32(23, 15);
  t->ClearDirty();
  t->DropPixelsAfterUpload();
  t->UploadedWhole();
  EXPECT_FALSE(t->hasPixels());
  EXPECT_EQ(t->GetPixel32(23, 15), corner);
  EXPECT_EQ(t->GetPixel32(0, 15) >> 24, 0u) << "the transparent top-left corner";
  std::filesystem::remove(path);
}

TEST(WebpImage, DamagedFilesGiveNothingAndALogLine) {
  const std::vector<uint8_t> src = Picture(40, 40, false);
  const std::vector<uint8_t> good = assetgen::EncodePicture(40, 40, src.data());
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> huge = good;
  huge[26] = huge[27] = huge[28] = huge[29] = 0xff;  // the frame's width and height fields
  const std::string text = "not a picture";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{"empty", {}},
                        {"text", std::vector<uint8_t>(text.begin(), text.end())},
                        {"cut in half", cut},
                        {"damaged size", huge}};
  for (const Case& c : cases) {
    LogClearRecent();
    EXPECT_EQ(Texture::DecodeWebP(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    EXPECT_NE(LogRecent().find("WebP"), std::string::npos) << c.what << ": " << LogRecent();
  }
}

}  // namespace
}  // namespace engine
