#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

using namespace engine;

namespace {

class StoreDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("calmora-store-" + std::to_string(getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(StoreDir, ValuesSurviveReopenAndKindsAreKept) {
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(dir_.string()));
    EXPECT_FALSE(s.HasKey("Mute"));
    EXPECT_EQ(s.GetInt("Mute", 7), 7);
    EXPECT_TRUE(s.SetInt("Mute", 1));
    EXPECT_TRUE(s.SetString("Agreement", "agreed"));
    EXPECT_TRUE(s.SetString("quote'; DROP TABLE prefs; --", "x"));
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
      EXPECT_EQ(std::filesystem::file_size(f.path()), 8192u);
    }
  EXPECT_TRUE(keptAside) << "the damaged file was not kept";
  EXPECT_FALSE(LogRecent().empty());
}

// A data folder that cannot be made (here: a path under a regular file, which stops root
// too) leaves the store in memory, where the run's settings still work.
TEST_F(StoreDir, UnusableFolderFallsBackToMemory) {
  std::filesystem::create_directories(dir_);
  { std::ofstream(dir_ / "plain-file") << "x"; }
  SettingsStore s;
  EXPECT_FALSE(s.Open((dir_ / "plain-file" / "sub").string()));
  EXPECT_TRUE(s.inMemory());
  EXPECT_TRUE(s.SetString("k", "v"));
  EXPECT_EQ(s.GetString("k"), "v");
}

// The settings are the user's alone: the folder the store makes is 0700 and its files
// 0600, whatever the umask; an older file made 0644 is tightened.
TEST_F(StoreDir, FolderAndFilesArePrivate) {
  const mode_t old = umask(022);
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(dir_.string()));
    ASSERT_TRUE(s.SetInt("Mute", 1));
    struct stat st {};
    ASSERT_EQ(stat(dir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* f : {"settings.db", "settings.db-wal"}) {
      ASSERT_EQ(stat((dir_ / f).c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
  }
  chmod((dir_ / "settings.db").c_str(), 0644);
  SettingsStore again;
  ASSERT_TRUE(again.Open(dir_.string()));
  struct stat st {};
  ASSERT_EQ(stat((dir_ / "settings.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  umask(old);
}

sqlite3* RawOpen(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  return db;
}

// One damaged page of several loses only the rows on it: the rest come back in a fresh
// file, the damaged file is kept aside, and the log says what happened.
TEST_F(StoreDir, DamagedPageLosesOnlyItsRows) {
  const int kRows = 60;
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(dir_.string()));
    for (int i = 0; i < kRows; ++i) ASSERT_TRUE(s.SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26)));
  }
  // Find a leaf page of the table and overwrite it.
  const auto file = dir_ / "settings.db";
  int page = 0, pageSize = 4096;
  {
    sqlite3* db = RawOpen(file);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name='prefs' AND pagetype='leaf' LIMIT 1 OFFSET 1;", -1,
                           &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const auto pages = int(std::filesystem::file_size(file) / size_t(pageSize));
  ASSERT_GE(pages, 4);
  if (page == 0) page = pages;  // without the page statistics: the last page, a leaf
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(page - 1) * pageSize);
    const std::string junk(size_t(pageSize), '\x5a');
    f.write(junk.data(), std::streamsize(junk.size()));
  }
  LogClearRecent();
  SettingsStore s;
  EXPECT_FALSE(s.Open(dir_.string())) << "a damaged file must be reported";
  EXPECT_FALSE(s.inMemory()) << "the fresh file is used";
  const std::string log = LogRecent();
  EXPECT_EQ(log.find("not an error"), std::string::npos) << log;
  EXPECT_NE(log.find("recovered"), std::string::npos) << log;
  int kept = 0;
  for (int i = 0; i < kRows; ++i) {
    std::string v = s.GetString("key" + std::to_string(i), "gone");
    if (v == "gone") continue;
    EXPECT_EQ(v, std::string(200, 'a' + i % 26)) << "row " << i << " came back changed";
    ++kept;
  }
  EXPECT_LT(kept, kRows) << "the damaged page held rows";
  EXPECT_GE(kept, kRows - 25) << "only the rows of one page may be lost";
  s.Close();
  SettingsStore again;
  EXPECT_TRUE(again.Open(dir_.string())) << "the recovered rows are in a sound file";
  EXPECT_EQ(int(again.Entries().size()), kept);
}

// A file whose prefs entry is something else (other columns, a view) is not the settings
// file: it is kept aside and a fresh file is used, so the settings are kept from now on.
TEST_F(StoreDir, WrongSchemaIsTreatedAsDamaged) {
  const char* schemas[] = {
      "CREATE TABLE prefs(name TEXT, number INT);",
      "CREATE TABLE other(a); CREATE VIEW prefs AS SELECT a AS key, a AS kind, a AS value FROM other;"};
  for (const char* sql : schemas) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    sqlite3* db = RawOpen(dir_ / "settings.db");
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
    {
      SettingsStore s;
      EXPECT_FALSE(s.Open(dir_.string())) << sql;
      EXPECT_FALSE(s.inMemory()) << sql;
      EXPECT_TRUE(s.SetInt("Mute", 1));
    }
    SettingsStore again;
    EXPECT_TRUE(again.Open(dir_.string())) << sql;
    EXPECT_EQ(again.GetInt("Mute"), 1) << sql;
    int aside = 0;
    for (auto& f : std::filesystem::directory_iterator(dir_))
      aside += f.path().filename().string().rfind("settings.db.damaged", 0) == 0;
    EXPECT_GE(aside, 1) << sql;
  }
}

// Another process holding the write lock for a moment delays a write instead of failing it.
TEST_F(StoreDir, WriteWaitsForAShortLock) {
  SettingsStore s;
  ASSERT_TRUE(s.Open(dir_.string()));
  ASSERT_TRUE(s.SetInt("Mute", 0));
  sqlite3* other = RawOpen(dir_ / "settings.db");
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE prefs SET value=value;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  });
  EXPECT_TRUE(s.SetInt("Mute", 1));
  release.join();
  sqlite3_close(other);
  EXPECT_EQ(s.GetInt("Mute"), 1);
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
    if (!s.Open(dir_.string())) _exit(3);
    for (int i = 1;; ++i) {
      if (!s.SetInt("counter", i) || !s.SetString("key" + std::to_string(i % 50), std::to_string(i))) _exit(4);
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(5);
    }
  }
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
  for (int i = std::max(1, acked - 49); i <= acked; ++i)
    EXPECT_GE(std::stoi(s.GetString("key" + std::to_string(i % 50), "0")), i);
}

}  // namespace
