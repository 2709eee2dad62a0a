// Two runs of the app program, one after the other, on one data folder: the first run
// writes the start-up defaults and the user's choices, the second finds and keeps them
// (no agreement popup, the same counters), and neither overwrites a stored value.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/scenarios/ScenarioFixture.h"

namespace {

// The tests drive the built program through the shell inside dir_ and judge it by what it leaves
// behind: exit status, captured output, JSON dumps and stored settings. RunApp comes first in a
// check, because Output reads the NAME.out it redirects to, and Dumped reads a file that the
// script's own dump command wrote. Settings starts the program once more in its print mode.
class TwoRuns : public AppScenario {
 protected:
  // Runs the program headless with a script; returns its exit status.
  int RunApp(const std::string& name, const std::string& script, const std::string& options = "",
             const std::string& data = "data") {
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the shell starts the program that reads it.
    std::ofstream(dir_ / (name + ".script")) << script;
    // The GL driver keeps allocations past exit, which a sanitizer build would report.
    std::string cmd = std::string("cd '") + dir_.string() +
                      "' && ASAN_OPTIONS=detect_leaks=0 '" CALMORA_APP_BINARY "' --headless --seed 3 " + options +
                      " --data-dir '" + (dir_ / data).string() + "' --script " + name + ".script > " + name +
                      ".out 2>&1";
    // This is the raw status of std::system and not the exit code: on Linux an exit code of 1
    // comes back as 256. Compare it with 0 only.
    return std::system(cmd.c_str());
  }
  // Reads the default "data" folder only; what a run stored in another data folder does not show
  // up here.
  std::map<std::string, std::string> Settings() {
    std::string cmd = std::string("'" CALMORA_APP_BINARY "' --print-settings --data-dir '") + (dir_ / "data").string() +
                      "' > '" + (dir_ / "settings.txt").string() + "'";
    // EXPECT and not ASSERT, since ASSERT returns without a value and would not compile in a
    // function that returns a map.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::map<std::string, std::string> out;
    std::ifstream in(dir_ / "settings.txt");
    for (std::string line; std::getline(in, line);) {
      // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c"; a line without one is
      // skipped.
      size_t eq = line.find('=');
      if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
  }
  nlohmann::json Dumped(const std::string& file) {
    std::ifstream in(dir_ / file);
    // With exceptions off, a missing or malformed file gives a discarded value, for which
    // is_object() is false.
    return nlohmann::json::parse(in, nullptr, false);
  }
  // False means inactive, not listed, or no usable dump at all, so a false result alone does not
  // prove that the object exists.
  static bool ActiveIn(const nlohmann::json& dump, const std::string& path) {
    if (!dump.is_object()) return false;
    for (const auto& o : dump["objects"])
      if (o["path"] == path) return o["active"].get<bool>();
    return false;
  }
  // The trailing slash limits a prefix match to what lies below SelectionScreen and leaves out the
  // screen object itself.
  static constexpr const char* kListed = "SelectionCanvas/ListViewport/SelectionScreen/";
  // Holds stdout and stderr together; empty when the run left no such file.
  std::string Output(const std::string& name) {
    std::ifstream in(dir_ / (name + ".out"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(TwoRuns, TheSecondRunKeepsWhatTheFirstStored) {
  ASSERT_EQ(RunApp("first",
                   "wait 1\n"
                   "dump first.json\n"
                   "tap @Overlay/AgreementPopUp/Card/agreeCheckBox\n"
                   "tap @Overlay/AgreementPopUp/Card/continueBtn\n"
                   "wait 5\n"
                   "tap @SelectionCanvas/settingBtn\n"
                   "wait 1\n"
                   "tap @Overlay/settingPanel/settingMuteImage\n"
                   "tap @Overlay/settingPanel/nonPersonalized\n"
                   "tap 540 300\n"
                   "wait 1\n"
                   "tap @SelectionCanvas/ListViewport/SelectionScreen/BubbleWrap_Scene_1\n"
                   "wait 1.5\n"
                   "tap @Overlay/UI_Btns/backBtn\n"
                   "wait 1.5\n"),
            0)
      << Output("first");
  // The dump was taken before the two taps that accept the terms, so the popup is still up in it.
  EXPECT_TRUE(ActiveIn(Dumped("first.json"), "Overlay/AgreementPopUp")) << "a first run asks for the terms";
  // Read after the program has exited, so the values come from the data folder and not from a
  // running session.
  auto first = Settings();
  const std::map<std::string, std::string> expected = {{"AdvetisementStatus", "nonPersonalized"},
                                                       {"Agreed", "Agreed"},
                                                       {"InterstitialCount", "1"},
                                                       {"RateUs", "1"},
                                                       {"PlayerRated", "NotRated"},
                                                       {"MazeTutorial", "0"},
                                                       {"VibrationOn", "0"},
                                                       {"MuteOn", "1"}};
  // A missing key is inserted as an empty string and so fails as a mismatch. The keys counted
  // below are not in the table, so these insertions cannot disturb them.
  for (const auto& [key, value] : expected) EXPECT_EQ(first[key], value) << key;
  // The two ready keys are checked for presence only; their values are left open.
  EXPECT_EQ(first.count("BannerAdReady"), 1u);
  EXPECT_EQ(first.count("InterstitialReady"), 1u);
  EXPECT_EQ(first.count("MusicOn"), 0u) << "music gets no start-up default";

  // Nothing clears the data folder in between, so this run starts from the settings checked above.
  ASSERT_EQ(RunApp("second", "wait 5.5\ndump second.json\n"), 0) << Output("second");
  nlohmann::json second = Dumped("second.json");
  EXPECT_FALSE(ActiveIn(second, "Overlay/AgreementPopUp")) << "the terms were accepted in the first run";
  // This also shows that second.json was parsed, which the EXPECT_FALSE above cannot tell.
  EXPECT_TRUE(ActiveIn(second, "SelectionCanvas/ListViewport/SelectionScreen/BubbleWrap_Scene_1"))
      << "the list builds at once on a later run";
  // The dump shows one moment, the output the whole run: a popup that opened and closed before the
  // dump would be caught here if it logs this text.
  EXPECT_EQ(Output("second").find("Agreement Pop"), std::string::npos);
  auto after = Settings();
  for (const auto& [key, value] : expected) EXPECT_EQ(after[key], value) << key << " after the second run";
}

// The same script with the same seed on a fresh data folder gives the same session, to
// the last number of the dump.
TEST_F(TwoRuns, SameSeedSameSession) {
  const std::string script =
      "wait 1\n"
      "tap @Overlay/AgreementPopUp/Card/agreeCheckBox\n"
      "tap @Overlay/AgreementPopUp/Card/continueBtn\n"
      "wait 5\n"
      "tap @SelectionCanvas/ListViewport/SelectionScreen/BubbleWrap_Scene_1\n"
      "wait 1.5\n"
      "drag 200 900 900 900 0.5\n"
      "wait 0.5\n"
      "dump session.json\n";
  std::string dumps[2];
  for (std::string& d : dumps) {
    // Both passes use the same folder. Without the wipe, the second would start with the terms
    // already accepted and the script would meet another screen.
    std::filesystem::remove_all(dir_ / "data");
    ASSERT_EQ(RunApp("session", script), 0) << Output("session");
    // Both passes write the same session.json, so it is read before the next one replaces it. The
    // raw text is kept, which makes number formatting and object order part of the comparison.
    std::ifstream in(dir_ / "session.json");
    std::stringstream ss;
    ss << in.rdbuf();
    d = ss.str();
  }
  // Keeps two empty or cut-off dumps from passing as equal.
  ASSERT_GT(dumps[0].size(), 1000u);
  // A plain bool keeps a failure from printing both dumps in full.
  EXPECT_TRUE(dumps[0] == dumps[1]) << "two runs of one seed differ";
}

// Failures of the program's own inputs end with a message and a non-zero status.
TEST_F(TwoRuns, BadInputsExitNonZero) {
  std::filesystem::create_directories(dir_ / "a-folder");
  { std::ofstream(dir_ / "plain-file") << "x"; }
  // The message must appear in the output. The second case's folder is unusable because its
  // parent, plain-file, is a regular file.
  struct Case {
    const char* what;
    std::string args;
    const char* message;
  } cases[] = {
      {"a folder as the script", "--headless --script '" + (dir_ / "a-folder").string() + "'", "is a directory"},
      {"settings of an unusable folder", "--print-settings --data-dir '" + (dir_ / "plain-file" / "sub").string() + "'",
       "cannot be read"},
      {"a screen past the largest", "--headless --screen 16384x16384 --script x.script", "--screen expects"},
  };
  for (const Case& c : cases) {
    // Built by hand because RunApp would add --headless and --data-dir to every case. The output
    // goes to bad.out, which each case overwrites, so the checks stay inside the loop.
    const std::string cmd = std::string("cd '") + dir_.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" +
                            CALMORA_APP_BINARY + "' " + c.args + " > bad.out 2>&1";
    const int status = std::system(cmd.c_str());
    // A crash would also give a non-zero status; the message check below ties the failure to the
    // expected cause.
    EXPECT_NE(status, 0) << c.what;
    EXPECT_NE(Output("bad").find(c.message), std::string::npos) << c.what << ": " << Output("bad");
  }
  // A tap off the screen stops the script with an error.
  EXPECT_NE(RunApp("offscreen", "wait 0.5\ntap 5000 100\n"), 0);
  EXPECT_NE(Output("offscreen").find("is off the"), std::string::npos) << Output("offscreen");
  // The log, the store and the analytics log are the user's alone.
  const std::string logged = "cd '" + dir_.string() + "' && ASAN_OPTIONS=detect_leaks=0 '" + CALMORA_APP_BINARY +
                             "' --headless --data-dir '" + (dir_ / "data").string() + "' --log '" +
                             (dir_ / "run.log").string() + "' --script offscreen.script > /dev/null 2>&1";
  (void)std::system(logged.c_str());
  // The logged run reuses offscreen.script, which RunApp wrote above. That script ends in an
  // error, so its status is dropped, yet both files must exist.
  for (const auto& f : {dir_ / "run.log", dir_ / "data" / "settings.db"}) {
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    // Equality, not a subset test: the mode must be exactly 0600, and one extra group or other bit
    // fails.
    EXPECT_EQ(std::filesystem::status(f).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << f;
  }
  // A folder needs the execute bit to be entered, hence 0700 here against 0600 for the files.
  EXPECT_EQ(std::filesystem::status(dir_ / "data").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

// A returning user meets the same selection screen as on the day the terms were accepted:
// every entry's rectangle is the same in both runs, and a toy opens from it.
TEST_F(TwoRuns, TheReturningUsersListIsLaidOutAsOnTheFirstRun) {
  const char* shapes[] = {"540x1170", "540x960", "768x1024"};
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    const std::string options = std::string("--screen ") + shape;
    // A data folder for each shape makes every "first" a true first run. The scripts, outputs and
    // dumps share their names across shapes and are overwritten on the next pass.
    const std::string data = std::string("data-") + shape;
    ASSERT_EQ(RunApp("first",
                     "wait 1\n"
                     "tap @Overlay/AgreementPopUp/Card/agreeCheckBox\n"
                     "tap @Overlay/AgreementPopUp/Card/continueBtn\n"
                     "wait 6\n"
                     "dump first.json\n",
                     options, data),
              0)
        << Output("first");
    // The list is dumped before the tap, so second.json shows the selection screen and opened.json
    // what the tap led to.
    ASSERT_EQ(RunApp("second",
                     "wait 6\n"
                     "dump second.json\n"
                     "tap @SelectionCanvas/ListViewport/SelectionScreen/BubbleWrap_Scene_1\n"
                     "wait 2\n"
                     "dump opened.json\n",
                     options, data),
              0)
        << Output("second");
    const nlohmann::json first = Dumped("first.json"), second = Dumped("second.json");
    // Indexing a value that is not an object throws, so an unusable dump is stopped here with a
    // plain failure.
    ASSERT_TRUE(first.is_object() && second.is_object());
    std::vector<std::pair<std::string, std::vector<float>>> listed;
    for (const auto& o : first["objects"]) {
      const std::string path = o["path"];
      // rfind from position 0 tries that position alone, which makes it a starts-with test.
      if (path.rfind(kListed, 0) == 0 && o.contains("rect"))
        listed.emplace_back(path, o["rect"].get<std::vector<float>>());
    }
    // Without a minimum, two empty lists would match each other and the test would pass.
    ASSERT_GE(listed.size(), 17u) << "the first run built no list";
    // Steps through the first run's list alongside the second dump, so a changed order fails too.
    size_t i = 0;
    for (const auto& o : second["objects"]) {
      const std::string path = o["path"];
      if (path.rfind(kListed, 0) != 0 || !o.contains("rect")) continue;
      // Guards the index below: with 17 entries listed, an eighteenth stops the test at i = 17.
      ASSERT_LT(i, listed.size()) << path << " is new in the second run";
      EXPECT_EQ(path, listed[i].first);
      const auto rect = o["rect"].get<std::vector<float>>();
      // Half a unit of play for each number: 100.0 against 100.4 passes, against 100.6 fails.
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(rect[k], listed[i].second[k], 0.5f) << path << " [" << k << "]";
      ++i;
    }
    // Entries missing from the end never reach the loop's checks and show only in this count.
    EXPECT_EQ(i, listed.size()) << "the second run's list is shorter";
    EXPECT_EQ(Dumped("opened.json")["scene"], "BubbleWrap_Scene_1") << "no toy opens on the returning run";
  }
}

}  // namespace
