// The local analytics log: one JSON object a line, flushed per line, nothing before
// Start, an unwritable file reported once, the agent key nowhere.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/JsonLinesAnalyticsClient.h"

using namespace engine;
using namespace engine::services;

namespace {

// Returns a new empty folder. The process id keeps test runs at the same time apart, and anything
// left under the same name is removed first, since an old log would be appended to and spoil the
// line counts.
std::filesystem::path TempDir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             (std::string("calmora-analytics-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Reads the file through its own stream, so it sees only what the client has already flushed.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Counts matches by searching again one character after each hit, so overlapping ones count too:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(JsonLinesAnalytics, EachEventIsOneFlushedLineInTheDocumentedShape) {
  auto dir = TempDir("shape");
  const auto file = dir / "analytics.jsonl";
  JsonLinesAnalyticsClient client(file.string());
  client.Configure({.crashReporting = true, .logging = true, .logLevel = AnalyticsLogLevel::Verbose});
  client.Start("ABCDEFGHIJ0123456789");
  AnalyticsParams opened{{"Game_Opened", "Slime"}};
  client.LogEvent("Game_selection", &opened, true);
  // Read while the client is still open: every line is already on disk.
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 1u);
  // Comparing the whole text also pins the order of the keys, which a parsed comparison would not
  // notice.
  EXPECT_EQ(lines[0], R"({"event":"Game_selection","params":{"Game_Opened":"Slime"},"timed":true})");

  client.LogEvent("RateUsTapped", nullptr, false);
  // Quotes, a backslash and a line break must be escaped for the event to stay on one line. The
  // key "k" is given twice to check that the later value wins.
  AnalyticsParams tricky{{"quote\"and\\slash", "line\nbreak"}, {"k", "first"}, {"k", "last"}};
  client.LogEvent("odd \"name\"", &tricky, false);
  lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], R"({"event":"RateUsTapped","params":{},"timed":false})");
  // Parsed here, so the check is that the original strings come back, whatever escapes were used.
  auto j = nlohmann::json::parse(lines[2]);
  EXPECT_EQ(j["event"], "odd \"name\"");
  EXPECT_EQ(j["params"]["quote\"and\\slash"], "line\nbreak");
  EXPECT_EQ(j["params"]["k"], "last");
  EXPECT_EQ(client.eventsLogged(), 3u);
  std::filesystem::remove_all(dir);
}

TEST(JsonLinesAnalytics, AnExistingLogIsAppendedToAcrossRuns) {
  auto dir = TempDir("append");
  const auto file = dir / "analytics.jsonl";
  // Each pass is one run: the client is destroyed at the end of the pass, which closes the file,
  // and the next one must add to it without truncating.
  for (int run = 0; run < 2; ++run) {
    JsonLinesAnalyticsClient client(file.string());
    client.Start("KEY");
    client.LogEvent("Run", nullptr, false);
  }
  EXPECT_EQ(Lines(file).size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(JsonLinesAnalytics, EventsBeforeStartAreDropped) {
  auto dir = TempDir("early");
  const auto file = dir / "analytics.jsonl";
  JsonLinesAnalyticsClient client(file.string());
  client.LogEvent("Early", nullptr, false);
  // The file is opened by the first accepted event, so a dropped one must not even create it.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(client.eventsDropped(), 1u);
  client.Start("KEY");
  client.LogEvent("Late", nullptr, false);
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 1u);
  // The early event is not held back and written after Start(); only the later one appears.
  EXPECT_NE(lines[0].find("Late"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(JsonLinesAnalytics, AnUnwritableLogIsReportedOnceAndTheAppGoesOn) {
  auto dir = TempDir("unwritable");
  // A folder where the file should be: opening it for writing fails.
  const auto file = dir / "analytics.jsonl";
  std::filesystem::create_directories(file);
  JsonLinesAnalyticsClient client(file.string());
  client.Start("KEY");
  // Empties the recent log so that the count below covers only messages from the five events.
  LogClearRecent();
  // The first event fails to open the file and reports it; the other four stop at the failure flag
  // without a message. All five still count as logged, because counting comes before opening.
  for (int i = 0; i < 5; ++i) client.LogEvent("Settings", nullptr, false);
  const std::string log = LogRecent();
  EXPECT_EQ(Count(log, "cannot be opened for writing"), 1u) << log;
  EXPECT_EQ(client.eventsLogged(), 5u);
  std::filesystem::remove_all(dir);
}

// The log is private and bounded: past its size it moves to PATH.1 and a new log begins,
// so the newest events are always kept and the folder never holds more than two files.
TEST(JsonLinesAnalytics, TheLogIsPrivateAndRotatesKeepingTheNewestEvents) {
  auto dir = TempDir("rotate");
  const auto file = dir / "analytics.jsonl";
  // Under this mask an ordinary new file would be readable by group and others, so the owner-only
  // mode checked below has to come from the client. The mask belongs to the whole process and is
  // put back after the writes.
  const mode_t old = umask(022);
  JsonLinesAnalyticsClient client(file.string());
  client.SetRotateBytes(2000);
  client.Start("KEY");
  // A line takes 51 to 53 bytes with its newline, 10490 in all, so the 2000 byte limit forces five
  // rotations. The last leaves events 151 to 187 in PATH.1 and 188 to 199 in the current file.
  for (int i = 0; i < 200; ++i) {
    AnalyticsParams p{{"n", std::to_string(i)}};
    client.LogEvent("Visit", &p, false);
  }
  umask(old);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_LE(std::filesystem::file_size(file), 2000u);
  EXPECT_LE(std::filesystem::file_size(file.string() + ".1"), 2000u);
  // Each rotation replaces PATH.1, so no further numbered file may appear.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".2"));
  const auto lines = Lines(file);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(nlohmann::json::parse(lines.back())["params"]["n"], "199") << "the newest event is kept";
  // The older file ends where the newer begins: no event is lost at the seam.
  const auto older = Lines(file.string() + ".1");
  ASSERT_FALSE(older.empty());
  const int lastOld = std::stoi(nlohmann::json::parse(older.back())["params"]["n"].get<std::string>());
  const int firstNew = std::stoi(nlohmann::json::parse(lines.front())["params"]["n"].get<std::string>());
  // Numbers are consecutive across the two files, here 187 then 188: the event that triggers a
  // rotation must open the new file and not be lost.
  EXPECT_EQ(firstNew, lastOld + 1);
  // Both files are checked, since the rename must carry the private mode along and the newly
  // created log must get it again.
  for (const auto& f : {file, std::filesystem::path(file.string() + ".1")})
    EXPECT_EQ(std::filesystem::status(f).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << f;
  std::filesystem::remove_all(dir);
}

TEST(JsonLinesAnalytics, TheAgentKeyIsNeverLoggedNorWritten) {
  auto dir = TempDir("key");
  const auto file = dir / "analytics.jsonl";
  const std::string key = "SECRETKEY00000000042";
  // Start clean, so the search below sees this client's messages and not those of earlier tests.
  LogClearRecent();
  {
    // The inner scope destroys the client before the checks, so messages and file content from its
    // whole life are covered, closing included.
    JsonLinesAnalyticsClient client(file.string());
    client.Configure({.crashReporting = true, .logging = true, .logLevel = AnalyticsLogLevel::Verbose});
    client.Start(key);
    client.LogEvent("Settings", nullptr, false);
  }
  EXPECT_EQ(LogRecent().find(key), std::string::npos);
  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(all.find(key), std::string::npos);
  std::filesystem::remove_all(dir);
}

// An empty path makes EnsureOpen() return false without setting the failure flag or logging an
// error; the event was counted before that.
TEST(JsonLinesAnalytics, WithoutAFolderEventsAreOnlyCounted) {
  JsonLinesAnalyticsClient client("");
  client.Start("KEY");
  client.LogEvent("Settings", nullptr, false);
  EXPECT_EQ(client.eventsLogged(), 1u);
}

}  // namespace
