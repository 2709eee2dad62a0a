/*
 * Checks the parser on small in-memory documents, the once-per-run read on temporary files, and
 * the catalogue that ships with the app. The parser tests go through Parse, which fills a list set
 * of its own and leaves the shared one alone. The ReadXmlOnce test works on the shared lists, so
 * its fixture empties them before and after. Tests that read the recent log clear it first, so
 * that earlier messages cannot satisfy or spoil an expectation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "selection/ReadXml.h"

namespace {

// Drops the result of ParseCatalogue, so a failed parse shows only as empty lists and log lines.
CatalogueLists Parse(const std::string& xml) {
  CatalogueLists l;
  ParseCatalogue(xml, "test", l);
  return l;
}

TEST(ReadXml, FlagsAreTrueOnlyForExactlyTrue) {
  struct Case {
    const char* value;
    bool expected;
  } cases[] = {{"true", true}, {"True", false},  {"TRUE", false},  {"1", false},
               {"yes", false}, {" true", false}, {"true ", false}, {"", false}};
  // One value feeds all three flags, so a single entry covers them. The values with a space at one
  // end show that nothing is trimmed, and the capitalised ones that case matters.
  for (const Case& c : cases) {
    std::string v = c.value;
    auto l = Parse("<Calmora_SelectionScreen><Game SceneName='A_1' SpriteName='a' ResetBtn='" + v + "' AbstBtn='" + v +
                   "' Vibrate='" + v + "' AbstBtnName='cam'/></Calmora_SelectionScreen>");
    // Has to stop the test on failure, because the lines below index element 0.
    ASSERT_EQ(l.size(), 1u) << c.value;
    EXPECT_EQ(l.ResetOnList[0], c.expected) << c.value;
    EXPECT_EQ(l.AbstBtnList[0], c.expected) << c.value;
    EXPECT_EQ(l.VibrateBtnList[0], c.expected) << c.value;
  }
}

// A Game counts only as a direct child: Stray_1 has the wrong parent and Nested_1 sits one level
// too deep, so both are left out. Third_1 is found although its catalogue element is itself
// nested.
TEST(ReadXml, TheXPathTakesGameChildrenOfCatalogueElementsAnywhereInDocumentOrder) {
  auto l = Parse(R"(<root>
      <Game SceneName="Stray_1"/>
      <Calmora_SelectionScreen>
        <Game SceneName="First_1" SpriteName="f" ResetBtn="true" AbstBtn="false" Vibrate="true" AbstBtnName="palette">One <b>bold</b></Game>
        <Other><Game SceneName="Nested_1"/></Other>
        <Game SceneName="Second_1" SpriteName="s" ResetBtn="false" AbstBtn="true" Vibrate="false" AbstBtnName="gallery"></Game>
      </Calmora_SelectionScreen>
      <deep><deeper><Calmora_SelectionScreen>
        <Game SceneName="Third_1" SpriteName="t" ResetBtn="true" AbstBtn="true" Vibrate="true" AbstBtnName="x"/>
      </Calmora_SelectionScreen></deeper></deep>
    </root>)");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l.SceneNameList, (std::vector<std::string>{"First_1", "Second_1", "Third_1"}));
  EXPECT_EQ(l.SpriteNameList, (std::vector<std::string>{"f", "s", "t"}));
  EXPECT_EQ(l.GameList[0], "One <b>bold</b>");
  EXPECT_EQ(l.GameList[1], "");  // an empty entry still counts
  EXPECT_EQ(l.ResetOnList, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(l.AbstBtnList, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(l.VibrateBtnList, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(l.AbstBtnNameList, (std::vector<std::string>{"palette", "gallery", "x"}));
}

// The log text tells two failures apart: broken XML, which includes an empty text, and well-formed
// XML in which the path selects nothing.
TEST(ReadXml, BadDocumentsYieldNoEntriesWithALogLine) {
  struct Case {
    const char* xml;
    const char* logged;
  } cases[] = {
      {"<Calmora_SelectionScreen><Game SceneName='A_1'>", "not well-formed"},
      {"", "not well-formed"},
      {"<Calmora_SelectionScreen/>", "no entries"},
      {"<Other><Game SceneName='A_1'/></Other>", "no entries"},
      {"not xml at all <<<", "not well-formed"},
  };
  for (const Case& c : cases) {
    engine::LogClearRecent();
    auto l = Parse(c.xml);
    EXPECT_EQ(l.size(), 0u) << c.xml;
    EXPECT_NE(engine::LogRecent().find(c.logged), std::string::npos) << c.xml << "\n" << engine::LogRecent();
  }
}

TEST(ReadXml, AMissingAttributeIsLoggedAndReadsEmpty) {
  engine::LogClearRecent();
  auto l = Parse("<Calmora_SelectionScreen><Game SceneName='A_1' ResetBtn='true'/></Calmora_SelectionScreen>");
  // The incomplete entry is kept rather than dropped, and the attributes it does have are still
  // read.
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l.SpriteNameList[0], "");
  EXPECT_FALSE(l.AbstBtnList[0]);
  EXPECT_TRUE(l.ResetOnList[0]);
  EXPECT_NE(engine::LogRecent().find("entry 0 has no SpriteName attribute"), std::string::npos);
}

class ReadXmlOnce : public ::testing::Test {
 protected:
  void SetUp() override { ReadXml::lists().Clear(); }
  void TearDown() override { ReadXml::lists().Clear(); }
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(path) << text;
    return path;
  }
};

TEST_F(ReadXmlOnce, ReadingAgainDoesNotDuplicateAndAnEmptyCatalogueIsRetried) {
  std::string empty = Write("calmora_empty.xml", "<Calmora_SelectionScreen/>");
  std::string full = Write("calmora_full.xml",
                           "<Calmora_SelectionScreen><Game SceneName='A_1' SpriteName='a' ResetBtn='true' "
                           "AbstBtn='true' Vibrate='true' AbstBtnName='cam'/></Calmora_SelectionScreen>");
  ReadXml::ReadOnce(empty);
  EXPECT_EQ(ReadXml::GameList().size(), 0u);
  ReadXml::ReadOnce(full);  // tried again because the first read gave nothing
  EXPECT_EQ(ReadXml::GameList().size(), 1u);
  ReadXml::ReadOnce(full);  // returning to the selection screen: no duplicates
  // One entry is already loaded, so even a catalogue without entries cannot wipe the lists.
  ReadXml::ReadOnce(empty);
  EXPECT_EQ(ReadXml::GameList().size(), 1u);
  // The parallel lists have to grow together, since one index is used across them.
  EXPECT_EQ(ReadXml::SceneNameList().size(), 1u);
  EXPECT_EQ(ReadXml::AbstBtnNameList().size(), 1u);
  EXPECT_EQ(ReadXml::IndexOfScene("A_1"), 0);
  EXPECT_EQ(ReadXml::IndexOfScene("B_1"), -1);
}

// The shipped catalogue: sixteen toys in order, the more-apps slot, every attribute
// present, flags following the toys' reset and context-action callbacks.
TEST(ShippedCatalogue, ListsEveryToyWithCompleteEntries) {
  engine::LogClearRecent();
  CatalogueLists l;
  std::ifstream in(engine::AssetsDir() + "/catalogue.xml");
  // A file that cannot be opened leaves the text empty, which is not well-formed, so the next
  // assertion fails instead of checking nothing.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(ParseCatalogue(text, "catalogue.xml", l));
  EXPECT_EQ(engine::LogRecent().find("has no"), std::string::npos) << engine::LogRecent();
  const char* toys[] = {"BubbleWrap_Scene_1",  "NeonMaze_Scene_1",      "PaintBall_Scene_1",    "SpongeBall_Scene_1",
                        "Slime_Scene_1",       "PaperShredder_Scene_1", "PenClicker_Scene_1",   "Mandala_Scene_1",
                        "GrassMowing_scene_1", "Colouring_Scene_1",     "Popcorn_Scene_1",      "AmbientSounds_scene_1",
                        "Dice_Scene_1",        "FishPond_Scene_1",      "RollingBalls_Scene_1", "TileDrawing_Scene_1"};
  // Sixteen toys and one Adv entry. Together with the bound on i below and the final count of one,
  // this forces the Adv entry to index 16.
  ASSERT_EQ(l.size(), 17u);
  int adv = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    const std::string& scene = l.SceneNameList[i];
    if (scene == "Adv") {
      ++adv;
      continue;
    }
    // A placeholder carries the scene it will open as its label.
    const std::string& target = scene == "comingSoon" ? l.GameList[i] : scene;
    // Must precede toys[i], whose last index is 15.
    ASSERT_LT(i, 16u);
    EXPECT_EQ(target, toys[i]);
    EXPECT_NE(target.find('_'), std::string::npos);
    EXPECT_FALSE(l.SpriteNameList[i].empty());
    static const std::set<std::string> icons = {"cam", "change", "palette", "gallery", "none"};
    EXPECT_TRUE(icons.count(l.AbstBtnNameList[i])) << target;
    // A toy without a context action hides the button; one with it names an icon.
    EXPECT_EQ(l.AbstBtnList[i], l.AbstBtnNameList[i] != "none") << target;
  }
  EXPECT_EQ(adv, 1);
  // Toys that register no reset callback keep the reset button disabled.
  for (int i : {1, 12, 13, 14}) EXPECT_FALSE(l.ResetOnList[static_cast<size_t>(i)]) << toys[i];
}

}  // namespace
