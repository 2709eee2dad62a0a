/*
 * Checks the named settings of GameContsants against the store they are read from and written to.
 * GameContsants works on whichever store UseStore last received: the fixture gives it one in
 * memory, while the tests on a real folder attach a local store and detach it before that store
 * goes out of scope. WriteStartupDefaults fills in absent entries and leaves present ones alone,
 * which is what lets a later run keep an earlier run's values. The last tests carry this across
 * two processes and over a damaged database file.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "shell/tests/ShellTestSupport.h"

namespace {

using Fixture = StoreFixture;

TEST_F(Fixture, FirstRunWritesTheNineDefaultsAndLeavesMusicAndMuteAbsent) {
  GameContsants::WriteStartupDefaults();
  EXPECT_EQ(GameContsants::GetConsent(), "personalized");
  EXPECT_EQ(GameContsants::GetAgreed(), "notAgreed");
  EXPECT_EQ(GameContsants::GetAdvCount(), 0);
  EXPECT_EQ(GameContsants::GetRateCount(), 0);
  EXPECT_EQ(GameContsants::GetRated(), "NotRated");
  EXPECT_EQ(GameContsants::GetBannerLoaded(), "false");
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "false");
  EXPECT_EQ(GameContsants::GetMazeTut(), 0);
  EXPECT_EQ(GameContsants::GetVibration(), 0);
  // The nine entries are the ones read above. Music and mute have no entry, yet their getters
  // return 0, so a reader cannot tell "never set" from a stored 0 without HasKey.
  EXPECT_EQ(store.Entries().size(), 9u);
  EXPECT_FALSE(store.HasKey("MusicOn"));
  EXPECT_FALSE(store.HasKey("MuteOn"));
  EXPECT_EQ(GameContsants::GetMusic(), 0);
  EXPECT_EQ(GameContsants::GetMute(), 0);
}

TEST_F(Fixture, DefaultsNeverOverwriteAnExistingEntryWhateverItHolds) {
  // Values a previous run (or a damaged one) may have left, including odd ones.
  GameContsants::SetConsent("");
  GameContsants::SetAgreed("Agreed");
  GameContsants::SetAdvCount(3);
  GameContsants::SetRateCount(17);
  GameContsants::SetRated("Rated");
  GameContsants::SetBannerLoaded("true");
  GameContsants::SetInterstitialLoaded("maybe");
  GameContsants::SetMazeTut(1);
  GameContsants::SetVibration(1);
  GameContsants::WriteStartupDefaults();
  // An empty string is a stored value too. Had the defaults tested for empty text instead of a
  // missing key, this would read "personalized".
  EXPECT_EQ(GameContsants::GetConsent(), "");
  EXPECT_EQ(GameContsants::GetAgreed(), "Agreed");
  EXPECT_EQ(GameContsants::GetAdvCount(), 3);
  EXPECT_EQ(GameContsants::GetRateCount(), 17);
  EXPECT_EQ(GameContsants::GetRated(), "Rated");
  EXPECT_EQ(GameContsants::GetBannerLoaded(), "true");
  EXPECT_EQ(GameContsants::GetInterstitialLoaded(), "maybe");
  EXPECT_EQ(GameContsants::GetMazeTut(), 1);
  EXPECT_EQ(GameContsants::GetVibration(), 1);
}

TEST_F(Fixture, EachAccessorPairUsesItsOwnKeyAndType) {
  struct IntCase {
    const char* key;
    std::function<void(int)> set;
    std::function<int()> get;
  } ints[] = {
      {"InterstitialCount", GameContsants::SetAdvCount, GameContsants::GetAdvCount},
      {"RateUs", GameContsants::SetRateCount, GameContsants::GetRateCount},
      {"MazeTutorial", GameContsants::SetMazeTut, GameContsants::GetMazeTut},
      {"VibrationOn", GameContsants::SetVibration, GameContsants::GetVibration},
      {"MusicOn", GameContsants::SetMusic, GameContsants::GetMusic},
      {"MuteOn", GameContsants::SetMute, GameContsants::GetMute},
  };
  for (auto& c : ints) {
    // -7 differs from the 0 that an absent entry gives, so a getter that misses its entry shows
    // up. Reading the store directly as well pins the key name, which data saved by earlier runs
    // depends on.
    c.set(-7);
    EXPECT_EQ(c.get(), -7) << c.key;
    EXPECT_EQ(store.GetInt(c.key), -7) << c.key;
  }
  struct StrCase {
    const char* key;
    std::function<void(const std::string&)> set;
    std::function<std::string()> get;
  } strs[] = {
      {"AdvetisementStatus", GameContsants::SetConsent, GameContsants::GetConsent},
      {"Agreed", GameContsants::SetAgreed, GameContsants::GetAgreed},
      {"PlayerRated", GameContsants::SetRated, GameContsants::GetRated},
      {"BannerAdReady", GameContsants::SetBannerLoaded, GameContsants::GetBannerLoaded},
      {"InterstitialReady", GameContsants::SetInterstitialLoaded, GameContsants::GetInterstitialLoaded},
  };
  for (auto& c : strs) {
    // The value carries its own key, for example "v-Agreed", so a failed comparison shows which
    // entry was read.
    c.set(std::string("v-") + c.key);
    EXPECT_EQ(c.get(), std::string("v-") + c.key);
    EXPECT_EQ(store.GetString(c.key), std::string("v-") + c.key);
  }
  // Six int keys and five string keys make eleven entries. Two pairs sharing one key would pass
  // the loops, since each value is read back at once, but would leave fewer entries here.
  EXPECT_EQ(store.Entries().size(), 11u);
}

// Two processes on one data folder: the first run writes the defaults and changes a
// few values; the second run's defaults keep every stored value.
TEST(GameContsantsRuns, ASecondProcessKeepsWhatTheFirstStored) {
  auto dir = FreshTempDir("calmora-gc-runs");
  // The parent opens its own store after the child has ended, so no open store is carried over the
  // fork and the two runs meet only in the folder.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    engine::SettingsStore s;
    bool ok = s.Open(dir.string());
    GameContsants::UseStore(&s);
    GameContsants::WriteStartupDefaults();
    GameContsants::SetRated("Rated");
    GameContsants::SetAdvCount(2);
    GameContsants::SetRateCount(5);
    GameContsants::SetBannerLoaded("true");
    GameContsants::SetMute(1);
    GameContsants::UseStore(nullptr);
    // _exit skips destructors, so the store is never closed by its own and the parent finds just
    // what had reached the folder by then. Status 3 tells a failed Open apart from a normal end.
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // The child's result is checked before the folder is read, so a failed first run is not mistaken
  // for lost values.
  ASSERT_EQ(WEXITSTATUS(status), 0);

  engine::SettingsStore s;
  ASSERT_TRUE(s.Open(dir.string()));
  GameContsants::UseStore(&s);
  // The defaults are written again before any value is read. An overwrite would turn the ad count
  // from 2 back to 0 and "Rated" back to "NotRated".
  GameContsants::WriteStartupDefaults();
  EXPECT_EQ(GameContsants::GetRated(), "Rated");
  EXPECT_EQ(GameContsants::GetAdvCount(), 2);
  EXPECT_EQ(GameContsants::GetRateCount(), 5);
  EXPECT_EQ(GameContsants::GetBannerLoaded(), "true");
  EXPECT_EQ(GameContsants::GetMute(), 1);
  EXPECT_EQ(GameContsants::GetAgreed(), "notAgreed");
  // The store is a local variable, and GameContsants must not keep pointing at it after the test
  // returns.
  GameContsants::UseStore(nullptr);
  std::filesystem::remove_all(dir);
}

TEST(GameContsantsRuns, ADamagedDatabaseStillGivesWorkingSettings) {
  auto dir = FreshTempDir("calmora-gc-damaged");
  {
    // The bad file has to be in place under the store's own file name before Open runs, so that
    // Open meets it instead of creating a new one.
    std::FILE* f = std::fopen((dir / "settings.db").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("this is not a database file, just some words that fill the header area....", f);
    std::fclose(f);
  }
  engine::SettingsStore s;
  // False means that the folder's database is not in use, not that the store is unusable: the
  // defaults and the setter below work on it as usual.
  EXPECT_FALSE(s.Open(dir.string()));  // fell back to memory
  GameContsants::UseStore(&s);
  GameContsants::WriteStartupDefaults();
  EXPECT_EQ(GameContsants::GetAgreed(), "notAgreed");
  GameContsants::SetAgreed("Agreed");
  EXPECT_EQ(GameContsants::GetAgreed(), "Agreed");
  GameContsants::UseStore(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
