// The selection list as laid out on real screens: sixteen toys (and the shipped list
// with its more-apps slot) on three phone and tablet shapes. Nothing may overlap or leave
// the screen, rows run downwards two by two, and a placeholder alone in the last row is
// centred.
#include <fstream>
#include <sstream>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/app/Script.h"
#include "engine/core/Log.h"
#include "engine/assets/Registry.h"
#include "selection/SelectionScreenPlacing.h"
#include "shell/GameContsants.h"
#include "tests/scenarios/ScenarioFixture.h"

namespace {

using engine::ui::Rect;
using engine::ui::RectTransform;

// Parses the catalogue file from the assets folder. The check is an EXPECT because gtest's ASSERT
// macros can't be used in a function that returns a value, so a failed parse is reported and the
// list is still returned as it stands.
CatalogueLists Shipped() {
  std::ifstream in(engine::AssetsDir() + "/catalogue.xml");
  std::stringstream ss;
  ss << in.rdbuf();
  CatalogueLists l;
  EXPECT_TRUE(ParseCatalogue(ss.str(), "catalogue.xml", l));
  return l;
}
// The lists are parallel: index i describes the same entry in each of them, so an entry has to go
// from all of them at once or the later ones would pair up wrongly. i must be below the size.
void Erase(CatalogueLists& l, size_t i) {
  l.GameList.erase(l.GameList.begin() + static_cast<long>(i));
  l.SceneNameList.erase(l.SceneNameList.begin() + static_cast<long>(i));
  l.SpriteNameList.erase(l.SpriteNameList.begin() + static_cast<long>(i));
  l.ResetOnList.erase(l.ResetOnList.begin() + static_cast<long>(i));
  l.AbstBtnList.erase(l.AbstBtnList.begin() + static_cast<long>(i));
  l.VibrateBtnList.erase(l.VibrateBtnList.begin() + static_cast<long>(i));
  l.AbstBtnNameList.erase(l.AbstBtnNameList.begin() + static_cast<long>(i));
}
CatalogueLists SixteenToys() {
  CatalogueLists l = Shipped();
  // Runs from the back so that an erase moves only entries already visited. The test comes before
  // the decrement: size 3 visits 2, 1, 0, and an empty list is never entered, though size_t can't
  // go negative.
  for (size_t i = l.size(); i-- > 0;)
    if (l.SceneNameList[i] == "Adv") Erase(l, i);
  return l;
}
// Fifteen entries whose last one is a placeholder, alone in its row.
CatalogueLists EndingInAPlaceholder() {
  CatalogueLists l = SixteenToys();
  Erase(l, l.size() - 1);
  // Only the scene name changes; the entry keeps its own sprite, flags and game name.
  l.SceneNameList.back() = "comingSoon";
  return l;
}

// True only if the two share more than one pixel on both axes. With a from x 0 to 100, a b
// starting at 99 counts as touching (99 + 1 < 100 fails), while one starting at 98 overlaps.
bool Overlap(const Rect& a, const Rect& b) {
  const float slack = 1.0f;
  return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width && a.y + slack < b.y + b.height &&
         b.y + slack < a.y + a.height;
}
float CentreX(const Rect& r) { return r.x + r.width * 0.5f; }
float CentreY(const Rect& r) { return r.y + r.height * 0.5f; }

struct Shape {
  int w, h;
};
struct ListCase {
  const char* name;
  // A function rather than a ready list, so each pass builds its own copy and a parse failure is
  // reported under that pass's trace.
  CatalogueLists (*make)();
};

using SelectionLayout = AppScenario;

TEST_F(SelectionLayout, EntriesFitSideBySideOnEveryScreenShape) {
  GameContsants::UseStore(nullptr);
  const Shape shapes[] = {{1080, 1920}, {1080, 2400}, {1536, 2048}};
  const ListCase lists[] = {
      {"sixteen toys", SixteenToys}, {"shipped", Shipped}, {"odd, placeholder last", EndingInAPlaceholder}};
  for (const Shape& shape : shapes) {
    for (const ListCase& lc : lists) {
      SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + ", " + lc.name);
      const CatalogueLists want = lc.make();
      // The list is shared by the whole process, so it is filled before the launch, and want stays
      // as a separate copy to compare with.
      ReadXml::lists() = want;
      // Nothing stored in the data folder by an earlier pass may reach this launch.
      std::filesystem::remove_all(dir_ / "data");
      Launch(shape.w, shape.h);
      // Storing the agreement and starting the animation directly stands in for the taps on the
      // agreement popup.
      GameContsants::SetAgreed("Agreed");
      SelectionScreenPlacing* sel = SelectionScreenPlacing::instance.get();
      ASSERT_NE(sel, nullptr);
      sel->startSelectionAnimation();
      Wait(5.0f);

      const int n = static_cast<int>(want.size());
      const auto& placed = sel->placed();
      // Must stop the test on a mismatch, since the loops below index placed by the catalogue's
      // size.
      ASSERT_EQ(static_cast<int>(placed.size()), n);
      // Rounds up, so an odd last entry gets its own row: 15 and 16 entries both give 8 rows, 17
      // gives 9.
      EXPECT_EQ(sel->rows, (n + 1) / 2);
      RectTransform* list = RectTransform::Require(Find(kList));
      EXPECT_NEAR(list->anchoredPosition().x, 0.0f, 0.01f) << "the list has slid in";
      EXPECT_NEAR(list->anchoredPosition().y, 0.0f, 0.01f) << "the list is scrolled to its top";
      const Rect box = list->ScreenRect();

      std::vector<Rect> rects;
      for (int i = 0; i < n; ++i) {
        engine::GameObject* g = placed[static_cast<size_t>(i)].get();
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->activeSelf()) << "entry " << i;
        const Rect r = RectTransform::Require(g)->ScreenRect();
        rects.push_back(r);
        EXPECT_GE(r.x, 0.0f) << "entry " << i << " leaves the screen on the left";
        EXPECT_LE(r.x + r.width, static_cast<float>(shape.w)) << "entry " << i << " leaves the screen on the right";
        EXPECT_GE(r.x, box.x - 0.5f);
        EXPECT_LE(r.x + r.width, box.x + box.width + 0.5f);
        EXPECT_GT(r.width, static_cast<float>(shape.w) * 0.2f) << "entry " << i << " is too small to tap";
        const std::string& scene = want.SceneNameList[static_cast<size_t>(i)];
        // Adv and placeholder entries are not checked for a scene's name and sprite; the geometry
        // checks cover them too.
        if (scene != "Adv" && scene != "comingSoon") {
          EXPECT_EQ(g->name(), scene);
          EXPECT_EQ(g->GetComponent<engine::ui::Image>()->sprite().name,
                    "Btn_Sprites/" + want.SpriteNameList[static_cast<size_t>(i)]);
        }
      }
      for (int i = 0; i < n; ++i)
        for (int k = i + 1; k < n; ++k)
          EXPECT_FALSE(Overlap(rects[static_cast<size_t>(i)], rects[static_cast<size_t>(k)]))
              << "entries " << i << " (" << want.SceneNameList[static_cast<size_t>(i)] << ") and " << k << " ("
              << want.SceneNameList[static_cast<size_t>(k)] << ") overlap";
      // Two to a row, rows downwards; the two columns sit either side of the middle.
      const float middle = CentreX(box);
      for (int i = 0; i < n; ++i) {
        const Rect& r = rects[static_cast<size_t>(i)];
        // With 15 entries, i = 14 has no right neighbour (15 >= 15); with 16 it has one.
        const bool alone = i % 2 == 0 && i + 1 >= n;
        if (i % 2 == 1) { EXPECT_NEAR(CentreY(r), CentreY(rects[static_cast<size_t>(i - 1)]), 0.5f) << "row of " << i; }
        // Screen y grows upwards, so a lower row has a smaller y. The entry two back is the one
        // above in the same column: with its centre at 1000 and a height of 300, this one must be
        // below 850.
        if (i >= 2) { EXPECT_LT(CentreY(r), CentreY(rects[static_cast<size_t>(i - 2)]) - r.height * 0.5f) << i; }
        // A lone entry that is not a placeholder falls to the next branch and must stay in the
        // left column.
        if (alone && want.SceneNameList[static_cast<size_t>(i)] == "comingSoon") {
          EXPECT_NEAR(CentreX(r), middle, 0.5f) << "a lone placeholder is centred in its row";
        } else if (i % 2 == 0) {
          EXPECT_LT(CentreX(r), middle) << "entry " << i;
        } else {
          EXPECT_GT(CentreX(r), middle) << "entry " << i;
        }
      }
      // The app goes before the list is emptied, and no altered catalogue is left for a later
      // test.
      app_.reset();
      ReadXml::lists().Clear();
    }
  }
}

// A script finds a button further down the list as a user does, with finger drags (both
// ways), and its tap then opens the toy; a button that drags cannot bring into view fails
// the script with a log line.
TEST_F(SelectionLayout, RevealScrollsTheListToAButtonBothWaysAndItsTapOpensIt) {
  const std::string tile = std::string(kList) + "/TileDrawing_Scene_1";
  const std::string bubble = std::string(kList) + "/BubbleWrap_Scene_1";
  // Returns the script's result, 0 when each step succeeded. A parse error is reported here with
  // its text.
  auto run = [&](const std::string& text) {
    engine::Script script;
    std::string error;
    EXPECT_TRUE(engine::ParseScript(text, "reveal.script", script, error)) << error;
    return app_->RunScript(script);
  };
  for (Shape shape : {Shape{768, 1024}, Shape{540, 1170}}) {
    SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
    std::filesystem::remove_all(dir_ / "data");
    ReadXml::lists().Clear();
    Launch(shape.w, shape.h);
    AgreeAndContinue();
    // Without this, the first reveal could succeed with no drag at all.
    ASSERT_FALSE(InView(tile)) << "the last row starts out of view";
    EXPECT_EQ(run("reveal @" + tile + "\n"), 0);
    EXPECT_TRUE(InView(tile));
    // Bringing the last row in has pushed the bubble button out, so the next reveal has to drag
    // the other way.
    EXPECT_FALSE(InView(bubble));
    EXPECT_EQ(run("reveal @" + bubble + "\n"), 0);
    EXPECT_TRUE(InView(bubble));
    // Cleared so that the message looked for below can only come from the reveal that follows.
    engine::LogClearRecent();
    EXPECT_EQ(run("reveal @SelectionCanvas/settingBtn\n"), 1) << "the header does not scroll";
    EXPECT_NE(engine::LogRecent().find("did not come into view"), std::string::npos) << engine::LogRecent();
    // Reveals the tile again, as the list was last scrolled to the bubble button, and taps it
    // within the same script.
    EXPECT_EQ(run("reveal @" + tile + "\ntap @" + tile + "\n"), 0);
    EXPECT_TRUE(WaitForScene("TileDrawing_Scene_1"));
    app_.reset();
  }
}

}  // namespace
