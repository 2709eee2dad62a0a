// Asset files that cannot be read (a directory in the file's place stands for any I/O
// error) leave the asset missing with one log line naming the file; nothing throws.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/assets/Registry.h"
#include "engine/audio/ClipBank.h"
#include "engine/core/FileRead.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(DamagedFiles, ADirectoryInPlaceOfAnAssetIsLoggedAndLeftMissing) {
  // The process id keeps parallel runs apart, and clearing the folder first removes what an
  // aborted run with the same id left behind.
  const fs::path root = fs::temp_directory_path() / ("calmora-damaged-" + std::to_string(::getpid()));
  fs::remove_all(root);
  for (const char* d : {"assets/materials", "generated/sprites", "generated/sounds", "assets/sounds"})
    fs::create_directories(root / d);
  // Each asset's file is a directory.
  fs::create_directories(root / "generated/sprites/Broken.png");
  fs::create_directories(root / "generated/sounds/broken.wav");
  fs::create_directories(root / "assets/materials/Broken.json");
  // A good picture whose metadata file is a directory keeps its defaults.
  {
    auto t = Texture::Create(2, 2, Color(1, 1, 1, 1));
    auto png = t->EncodePNG();
    std::ofstream(root / "generated/sprites/Good.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  fs::create_directories(root / "generated/sprites/Good.json");
  // This has to come before the first lookup below, since it points the asset folders at the
  // temporary tree.
  SetAssetDirs((root / "assets").string(), (root / "generated").string());

  struct Case {
    const char* what;
    std::function<bool()> missing;  // true when the asset came back empty
    std::string file;
  };
  const Case cases[] = {
      {"sprite picture", [] { return FindSprite("Broken") == 0; }, "Broken.png"},
      {"sound clip", [] { return ClipBank::Instance().Resolve("broken") == 0; }, "broken.wav"},
      {"material", [] { return FindMaterial("Broken") == 0; }, "Broken.json"},
      {"sprite metadata", [] { return FindSprite("Good") == 0; }, "Good.json"},
  };
  for (const Case& c : cases) {
    // Emptying the recent log before each case ties the one expected line to that case's file.
    LogClearRecent();
    const bool missing = c.missing();
    // Broken metadata does not cost the sprite its picture, so that case expects a valid id while
    // the log still names Good.json; the other three expect 0.
    EXPECT_EQ(missing, std::string(c.what) != "sprite metadata") << c.what;
    const std::string log = LogRecent();
    EXPECT_EQ(Count(log, c.file), 1u) << c.what << ": " << log;
    EXPECT_NE(log.find("is a directory"), std::string::npos) << c.what << ": " << log;
  }
  fs::remove_all(root);
}

TEST(DamagedFiles, ReadHelperNamesTheReason) {
  // The vector starts filled so that the empty check below proves a failed read clears old
  // contents.
  std::vector<uint8_t> bytes{1, 2, 3};
  std::string why;
  EXPECT_FALSE(ReadFileBytes("/nonexistent/file", bytes, &why));
  EXPECT_EQ(why, "not found");
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadFileBytes("/", bytes, &why));
  EXPECT_EQ(why, "is a directory");
  EXPECT_FALSE(ReadFileBytes("/proc/self/status", bytes, &why, 0)) << "a cap of 0 bytes refuses everything";
  std::string text;
  // Files under /proc report size 0, so a reader that sized its buffer from the file system would
  // return an empty text here.
  ASSERT_TRUE(ReadFileText("/proc/self/cmdline", text, &why)) << why;
  EXPECT_FALSE(text.empty()) << "files whose size the system reports as 0 are still read";
  // The first 10 characters are kept and the full length is appended; a text within the limit
  // comes back unchanged.
  EXPECT_EQ(Abbreviate(std::string(100, 'x'), 10), "xxxxxxxxxx... (100 bytes)");
  EXPECT_EQ(Abbreviate("short"), "short");
}

}  // namespace
