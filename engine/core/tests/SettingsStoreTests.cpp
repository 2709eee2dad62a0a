/*
 * Checks that settings outlive the store object that wrote them, through a normal reopen, a
 * damaged file, an unwritable folder and a killed process. Each test has its own folder, and
 * durability is judged by opening a second store on that folder after the first is gone. When a
 * store cannot open its file properly, Open returns false, yet later writes and reads on it must
 * still work.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

using namespace engine;

namespace {

class StoreDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart. The folder is cleared but not
    // created, so a test that needs it beforehand makes it itself.
    dir_ = std::filesystem::temp_directory_path() / ("calmora-store-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(StoreDir, ValuesSurviveReopenAndKindsAreKept) {
  {
    // The inner scope destroys this store before the next one opens the same folder.
    SettingsStore s;
    ASSERT_TRUE(s.Open(dir_.string()));
    EXPECT_FALSE(s.HasKey("Mute"));
    EXPECT_EQ(s.GetInt("Mute", 7), 7);
    EXPECT_TRUE(s.SetInt("Mute", 1));
    EXPECT_TRUE(s.SetString("Agreement", "agreed"));
    // A key with a quote and SQL text must be treated as plain data and come back unchanged.
    EXPECT_TRUE(s.SetString("quote'; DROP TABLE prefs; --", "x"));
    // The lowest 32-bit integer is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    EXPECT_TRUE(s.SetInt("Big", -2147483647 - 1));
  }
  SettingsStore s;
  ASSERT_TRUE(s.Open(dir_.string()));
  EXPECT_EQ(s.GetInt("Mute"), 1);
  EXPECT_EQ(s.GetString("Agreement"), "agreed");
  EXPECT_EQ(s.GetString("quote'; DROP TABLE prefs; --"), "x");
  EXPECT_EQ(s.GetInt("Big"), -2147483647 - 1);
  // Reading a key as the other kind gives the fallback, not garbage.
  EXPECT_EQ(s.GetInt("Agreement", -5), -5);
  auto e = s.Entries();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_TRUE(std::is_sorted(e.begin(), e.end(), [](auto& a, auto& b) { return a.key < b.key; }));
  EXPECT_TRUE(s.DeleteKey("Mute"));
  EXPECT_FALSE(s.HasKey("Mute"));
}

// A damaged file is moved aside (never deleted) and a fresh file takes its place, so
// the settings made from now on are kept.
TEST_F(StoreDir, DamagedFileIsKeptAsideAndAFreshFileTakesItsPlace) {
  std::filesystem::create_directories(dir_);
  { std::ofstream(dir_ / "settings.db") << std::string(8192, 'Z'); }
  LogClearRecent();
  SettingsStore s;
  EXPECT_FALSE(s.Open(dir_.string())) << "opening a damaged store must be reported";
  EXPECT_TRUE(s.SetInt("Mute", 1));
  EXPECT_EQ(s.GetInt("Mute"), 1);
  s.Close();
  SettingsStore again;
  EXPECT_TRUE(again.Open(dir_.string()));
  EXPECT_EQ(again.GetInt("Mute"), 1);
  bool keptAside = false;
  for (auto& f : std::filesystem::directory_iterator(dir_))
    if (f.path().filename().string().rfind("settings.db.damaged", 0) == 0) {
      keptAside = true;
      // The unchanged size shows that the original bytes were moved, not overwritten.
      EXPECT_EQ(std::filesystem::file_size(f.path()), 8192u);
    }
  EXPECT_TRUE(keptAside) << "the damaged file was not kept";
  EXPECT_FALSE(LogRecent().empty());
}

TEST_F(StoreDir, UnwritableFolderFallsBackToMemory) {
  if (geteuid() == 0) GTEST_SKIP() << "root can write anywhere";
  std::filesystem::create_directories(dir_);
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  SettingsStore s;
  EXPECT_FALSE(s.Open((dir_ / "sub").string()));
  EXPECT_TRUE(s.SetString("k", "v"));
  EXPECT_EQ(s.GetString("k"), "v");
  // Write permission is given back so that TearDown can remove the folder.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
}

// A child process writes counter values and reports each acknowledged write through a
// pipe; the parent kills it with SIGKILL mid-stream and checks that every acknowledged
// write is in the reopened file.
TEST_F(StoreDir, EveryAcknowledgedWriteSurvivesSigkill) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    SettingsStore s;
    // The child leaves through _exit, which skips exit handlers and the test framework's cleanup
    // copied by the fork.
    if (!s.Open(dir_.string())) _exit(3);
    for (int i = 1;; ++i) {
      if (!s.SetInt("counter", i) || !s.SetString("key" + std::to_string(i % 50), std::to_string(i))) _exit(4);
      // The number is sent only after both writes have returned true, so whatever the parent reads
      // was already acknowledged.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
    }
  }
  // The parent must close its own write end; otherwise the drain loop below would never see end of
  // file and would block.
  close(fds[1]);
  int acked = 0, v = 0;
  while (acked < 200 && read(fds[0], &v, sizeof v) == sizeof v) acked = v;
  kill(pid, SIGKILL);
  // Drain what the child acknowledged before it died.
  while (read(fds[0], &v, sizeof v) == sizeof v) acked = v;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own with status " << status;
  ASSERT_GE(acked, 200);
  SettingsStore s;
  ASSERT_TRUE(s.Open(dir_.string()));
  EXPECT_GE(s.GetInt("counter"), acked);
  // The last 50 numbers cover each of the 50 keys once; for acked = 200 they are 151 to 200. A
  // stored value may be higher, because the child can write again before the kill without
  // reporting it.
  for (int i = std::max(1, acked - 49); i <= acked; ++i)
    EXPECT_GE(std::stoi(s.GetString("key" + std::to_string(i % 50), "0")), i);
}

}  // namespace
