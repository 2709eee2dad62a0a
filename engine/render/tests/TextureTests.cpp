// Texture: CPU truth, dirty rows, PNG round trips and damaged input.
#include <cstring>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/render/GalleryImage.h"
#include "engine/render/Texture.h"

namespace engine {

TEST(Texture, WritesMarkOnlyTheRowsThatChanged) {
  TexturePtr t = Texture::Create(8, 8, Color(1, 1, 1, 1));
  t->ClearDirty();
  EXPECT_FALSE(t->hasDirtyRows());
  t->SetPixel(3, 5, Color(1, 1, 1, 1));  // same colour: nothing to upload
  EXPECT_FALSE(t->hasDirtyRows());
  // The rows are written out of order, 5 and then 2. The dirty state is one span, so it also takes
  // in the untouched rows 3 and 4.
  t->SetPixel(3, 5, Color(1, 0, 0, 1));
  t->SetPixel(1, 2, Color(0, 1, 0, 1));
  EXPECT_EQ(t->dirtyMin(), 2);
  EXPECT_EQ(t->dirtyMax(), 5);
  t->ClearDirty();
  // Writing the whole picture back with one changed row marks only that row.
  std::vector<uint32_t> all(64);
  // The block is packed row by row, with pixel (x, y) at index y * 8 + x.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) all[size_t(y * 8 + x)] = t->GetPixel32(x, y);
  // Index 52 is column 4 of row 6, the one pixel that differs from what the texture already holds.
  all[size_t(6 * 8 + 4)] = PackRGBA8(Color(0, 0, 1, 1));
  t->SetPixels32(0, 0, 8, 8, all.data());
  EXPECT_EQ(t->dirtyMin(), 6);
  EXPECT_EQ(t->dirtyMax(), 6);
  EXPECT_TRUE(t->GetPixel(4, 6) == Color(0, 0, 1, 1));
}

TEST(Texture, OutOfRangeWritesAreIgnoredAndReadsClamp) {
  TexturePtr t = Texture::Create(4, 4, Color(0, 0, 0, 1));
  t->ClearDirty();
  // The valid range is 0 to 3 on both axes. Had this write marked row 0, the check for a dirtyMin
  // of 3 below would fail.
  t->SetPixel(-1, 0, Color(1, 0, 0, 1));
  t->SetPixel(0, 4, Color(1, 0, 0, 1));
  // Nine white pixels, a 3 by 3 block placed so that only its first entry lands on the picture.
  std::vector<uint32_t> block(9, PackRGBA8(Color(1, 1, 1, 1)));
  t->SetPixels32(3, 3, 3, 3, block.data());  // only (3, 3) is inside
  EXPECT_EQ(t->dirtyMin(), 3);
  EXPECT_EQ(t->dirtyMax(), 3);
  EXPECT_TRUE(t->GetPixel(3, 3) == Color(1, 1, 1, 1));
  EXPECT_TRUE(t->GetPixel(9, 9) == Color(1, 1, 1, 1));   // clamped to (3, 3)
  EXPECT_TRUE(t->GetPixel(-5, 0) == Color(0, 0, 0, 1));  // clamped to (0, 0)
}

TEST(Texture, PngRoundTripKeepsPixelsAndOrientation) {
  TexturePtr t = Texture::Create(5, 3, Color(0, 0, 0, 0));
  t->SetPixel(0, 0, Color(1, 0, 0, 1));             // bottom left
  // The two marks sit in opposite corners and differ in colour, so a flip on either axis during
  // encoding or decoding would move them and fail the test.
  t->SetPixel(4, 2, ColorRGBA8(10, 200, 30, 128));  // top right, half transparent
  std::vector<uint8_t> png = t->EncodePNG();
  ASSERT_FALSE(png.empty());
  TexturePtr back = Texture::DecodePNG(png.data(), png.size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width(), 5);
  EXPECT_EQ(back->height(), 3);
  EXPECT_EQ(back->GetPixel32(0, 0), t->GetPixel32(0, 0));
  EXPECT_EQ(back->GetPixel32(4, 2), t->GetPixel32(4, 2));
  // An untouched pixel must come back as zero in all four channels, not only in alpha.
  EXPECT_EQ(back->GetPixel32(2, 1), 0u);
}

TEST(Texture, DamagedOrMissingPngGivesNullAndALogLine) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* what;
  };
  TexturePtr ok = Texture::Create(4, 4, Color(1, 1, 1, 1));
  std::vector<uint8_t> good = ok->EncodePNG();
  // Half of the file keeps a valid signature but loses the end of its chunks.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
  // A PNG signature is 8 bytes long, so no chunk follows it here.
  std::vector<uint8_t> header(good.begin(), good.begin() + 8);
  // A chunk that claims far more bytes than the file has (the decoder would grow its
  // buffer to the claimed size first).
  std::vector<uint8_t> huge = good;
  // A PNG chunk starts with a 4-byte length followed by a 4-byte type, so i stands on the length
  // when the type is found at i + 4. The search starts after the 8-byte signature, and the bound i
  // + 8 keeps the comparison inside the buffer.
  for (size_t i = 8; i + 8 <= huge.size(); ++i)
    if (std::memcmp(&huge[i + 4], "IDAT", 4) == 0) {
      // The length is stored high byte first and becomes 0x7ffffff0. That is still below the
      // largest length PNG allows, 0x7fffffff, so the chunk has to be refused for exceeding the
      // file.
      huge[i] = 0x7f, huge[i + 1] = 0xff, huge[i + 2] = 0xff, huge[i + 3] = 0xf0;
      break;
    }
  const Case cases[] = {{{}, "empty"},
                        {{1, 2, 3, 4}, "not a PNG"},
                        {truncated, "truncated"},
                        {header, "signature only"},
                        {huge, "a chunk longer than the file"}};
  for (const Case& c : cases) {
    // Each case has to write its own line; without this a message from the case before would
    // satisfy the search.
    LogClearRecent();
    EXPECT_EQ(Texture::DecodePNG(c.bytes.data(), c.bytes.size()), nullptr) << c.what;
    EXPECT_NE(LogRecent().find("PNG"), std::string::npos) << c.what;
  }
  LogClearRecent();
  // For a file that cannot be opened, the log has to name the path.
  EXPECT_EQ(Texture::LoadPNG("/nonexistent/picture.png"), nullptr);
  EXPECT_NE(LogRecent().find("/nonexistent/picture.png"), std::string::npos);
}

TEST(Texture, AlphaPicturesReadAsWhiteAndKeepOnlyTheAlphaOfWrites) {
  TexturePtr t = Texture::CreateAlpha8(6, 4);
  ASSERT_NE(t, nullptr);
  // One byte per pixel: 6 * 4 = 24, where four channels would take 96.
  EXPECT_EQ(t->byteSize(), 24u);
  EXPECT_EQ(t->GetPixel32(2, 2), 0x00ffffffu);
  t->ClearDirty();
  const uint8_t block[4] = {10, 20, 30, 40};
  // The block is read row by row: 10 and 20 go to row 2, 30 and 40 to row 3. In hexadecimal these
  // are 0a, 14, 1e and 28, the top bytes expected below.
  t->SetAlpha8(4, 2, 2, 2, block);
  EXPECT_EQ(t->dirtyMin(), 2);
  EXPECT_EQ(t->dirtyMax(), 3);
  EXPECT_EQ(t->dirtyXMin(), 4);
  const struct {
    int x, y;
    uint32_t want;
  } reads[] = {{4, 2, 0x0affffffu}, {5, 2, 0x14ffffffu}, {4, 3, 0x1effffffu}, {5, 3, 0x28ffffffu}, {0, 0, 0x00ffffffu}};
  for (const auto& r : reads) EXPECT_EQ(t->GetPixel32(r.x, r.y), r.want) << r.x << "," << r.y;
  t->SetPixel32(1, 1, 0x80123456u);  // the colour is dropped, the alpha kept
  EXPECT_EQ(t->GetPixel32(1, 1), 0x80ffffffu);
  TexturePtr rgba = Texture::Create(2, 2);
  rgba->ClearDirty();
  rgba->SetAlpha8(0, 0, 1, 1, block);  // not an alpha picture: ignored
  EXPECT_FALSE(rgba->hasDirtyRows());
  // Alpha and the implied white both have to survive a PNG round trip.
  std::vector<uint8_t> png = t->EncodePNG();
  TexturePtr back = Texture::DecodePNG(png.data(), png.size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPixel32(5, 3), 0x28ffffffu);
  EXPECT_EQ(back->GetPixel32(1, 1), 0x80ffffffu);
}

TEST(Texture, AFilePictureGivesUpItsCopyAfterUploadAndReadsItBackUnchanged) {
  const std::string dir = ::testing::TempDir() + "/texture_drop";
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/p.png";
  TexturePtr made = Texture::Create(3, 2, Color(0, 0, 1, 1));
  made->SetPixel(2, 1, Color(1, 0, 0, 1));
  ASSERT_TRUE(made->SavePNG(file));
  // Gives a texture whose CPU copy has been released: the drop is requested first, then the two
  // calls a finished upload makes follow. The file must still exist when this runs.
  auto load = [&] {
    TexturePtr t = Texture::LoadPNG(file);
    EXPECT_NE(t, nullptr);
    t->DropPixelsAfterUpload();
    t->ClearDirty();  // what the backend does after the upload
    t->UploadedWhole();
    return t;
  };
  // Every kind of access brings the pixels back first.
  const struct {
    // In the table below, the raw read expects 0 because the first byte is the red of pixel (0,
    // 0), which is blue. The write also changes only (0, 0), so the later checks on (2, 1) and (1,
    // 0) hold for every entry.
    const char* what;
    std::function<void(Texture&)> touch;
  } accesses[] = {
      {"read", [](Texture& t) { EXPECT_EQ(t.GetPixel32(2, 1), PackRGBA8(Color(1, 0, 0, 1))); }},
      {"raw read", [](Texture& t) { EXPECT_EQ(t.pixels()[0], 0); }},
      {"write", [](Texture& t) { t.SetPixel(0, 0, Color(0, 1, 0, 1)); }},
      {"rectangle edit", [](Texture& t) { EXPECT_NE(t.EditRect(0, 0, 0, 0), nullptr); }},
  };
  for (const auto& a : accesses) {
    TexturePtr t = load();
    // Checked before the access, so that the later hasPixels really shows a reload and not a copy
    // that was never dropped.
    EXPECT_FALSE(t->hasPixels()) << a.what;
    a.touch(*t);
    EXPECT_TRUE(t->hasPixels()) << a.what;
    EXPECT_EQ(t->GetPixel32(2, 1), PackRGBA8(Color(1, 0, 0, 1))) << a.what;
    EXPECT_EQ(t->GetPixel32(1, 0), PackRGBA8(Color(0, 0, 1, 1))) << a.what;
    // The drop happens once: a further whole upload must not release the copy again.
    t->UploadedWhole();  // read back once, it keeps its copy
    EXPECT_TRUE(t->hasPixels()) << a.what;
  }
  // A picture written before its upload, or made in memory, keeps its copy.
  TexturePtr written = Texture::LoadPNG(file);
  written->DropPixelsAfterUpload();
  // After this write the file no longer matches the picture, so reading it back would lose the
  // change.
  written->SetPixel(0, 0, Color(1, 1, 1, 1));
  written->ClearDirty();
  written->UploadedWhole();
  EXPECT_TRUE(written->hasPixels());
  // There is no file behind this texture, so a dropped copy could not be restored.
  TexturePtr memory = Texture::Create(2, 2);
  memory->DropPixelsAfterUpload();
  memory->ClearDirty();
  memory->UploadedWhole();
  EXPECT_TRUE(memory->hasPixels());
  // The file gone: transparent, same size, a log line.
  TexturePtr orphan = load();
  std::filesystem::remove(file);
  LogClearRecent();
  EXPECT_EQ(orphan->GetPixel32(2, 1), 0u);
  EXPECT_EQ(orphan->width(), 3);
  EXPECT_NE(LogRecent().find("could not be read again"), std::string::npos);
}

TEST(Texture, InvalidSizesAreRefused) {
  EXPECT_EQ(Texture::Create(0, 10), nullptr);
  EXPECT_EQ(Texture::Create(10, -1), nullptr);
  // One past the limit on a single side is enough for a refusal.
  EXPECT_EQ(Texture::Create(Texture::kMaxSize + 1, 1), nullptr);
  EXPECT_NE(Texture::Create(1, 1), nullptr);
}

}  // namespace engine

namespace engine {

TEST(GalleryImage, FitTextureKeepsTheAspectAndAveragesThePixelsItMerges) {
  // The longer side becomes maxSize and the other is scaled and rounded: 1200 * 512 / 1600 = 384,
  // and 300 * 512 / 900 = 170.7 gives 171. For 2000 by 3 the height comes to 0.77; cut down to 0
  // it would be a size that Texture::Create refuses.
  const struct {
    int w, h, maxSize, wantW, wantH;
  } cases[] = {
      {1600, 1200, 512, 512, 384}, {300, 900, 512, 171, 512}, {2000, 3, 512, 512, 1},
      {512, 512, 512, 512, 512},   {40, 30, 512, 40, 30},
  };
  for (const auto& c : cases) {
    TexturePtr src = Texture::Create(c.w, c.h, Color(0.2f, 0.4f, 0.6f, 1.0f));
    TexturePtr fit = FitTexture(src, c.maxSize);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->width(), c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(fit->height(), c.wantH) << c.w << "x" << c.h;
    // Pointers are compared here, so a copy with equal pixels would fail.
    if (c.w <= c.maxSize && c.h <= c.maxSize) { EXPECT_EQ(fit, src) << "a picture that fits is used as it is"; }
  }
  // Black left half, white right half: each merged pixel is the average of its footprint.
  TexturePtr halves = Texture::Create(8, 2, Color(0, 0, 0, 1));
  for (int y = 0; y < 2; ++y)
    for (int x = 4; x < 8; ++x) halves->SetPixel(x, y, Color(1, 1, 1, 1));
  // Each of the two result pixels merges four columns, all black on the left and all white on the
  // right, so no grey may appear.
  TexturePtr two = FitTexture(halves, 2);
  ASSERT_EQ(two->width(), 2);
  EXPECT_EQ(two->GetPixel32(0, 0) & 0xFFu, 0u);
  EXPECT_EQ(two->GetPixel32(1, 0) & 0xFFu, 255u);
  // Half black and half white averages 127.5, so a result of 127 or 128 is accepted.
  TexturePtr one = FitTexture(halves, 1);
  EXPECT_NEAR(int(one->GetPixel32(0, 0) & 0xFFu), 128, 1);
}

TEST(GalleryImage, MissingEmptyAndDamagedFilesGiveNullAndALogLine) {
  const auto dir = std::filesystem::temp_directory_path() / "gallery-image-test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "empty.png").flush();
  std::ofstream(dir / "text.png") << "not a picture";
  // Each file fails at a different stage: the lookup, the size check and the decoder. The logged
  // text tells which stage refused it.
  const struct {
    const char* name;
    const char* logged;
  } cases[] = {{"missing.png", "gallery picture not found"},
               {"empty.png", "gallery picture is empty or larger than 64 MB"},
               {"text.png", "PNG could not be read"}};
  for (const auto& c : cases) {
    LogClearRecent();
    EXPECT_EQ(LoadGalleryImage((dir / c.name).string(), 512), nullptr) << c.name;
    EXPECT_NE(LogRecent().find(c.logged), std::string::npos) << c.name << ": " << LogRecent();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace engine
