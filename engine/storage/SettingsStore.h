// The persistent key-value store of strings and 32-bit integers, kept in an SQLite
// file (table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)). Every write is
// committed (WAL, synchronous FULL) before the call returns; a write waits up to a
// second for another process's lock. A damaged file (a bad page, or a prefs entry that
// is not the settings table) gives up every row still readable to a fresh file and is
// moved aside, never deleted; a file that cannot be opened or is locked is logged and
// the store runs in memory, so the app still works.
//
// States: closed -> open on file | open in memory (fallback) -> closed.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class SettingsStore {
 public:
  SettingsStore();
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Opens DIR/settings.db, creating DIR (0700) and the file (0600) when needed. Returns
  // false when the file could not be used as it was: the store then runs in memory, or
  // on a fresh file that took every row the damaged one still gave (the reason is
  // logged). vfs names an SQLite VFS to use instead of the default (tests).
  bool Open(const std::string& dataDir, const std::string& vfs = {});
  void OpenInMemory();
  void Close();
  bool inMemory() const { return inMemory_; }
  const std::string& path() const { return path_; }

  bool HasKey(std::string_view key) const;
  int GetInt(std::string_view key, int fallback = 0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  bool SetInt(std::string_view key, int value);  // false when the write failed (logged)
  bool SetString(std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view key);
  void DeleteAll();

  struct Entry {
    std::string key;
    std::string kind;  // "int" or "string"
    std::string value;
  };
  std::vector<Entry> Entries() const;  // sorted by key

  // The process-wide store that GameContsants and friends use.
  static SettingsStore& Shared();

 private:
  struct Impl;
  enum class OpenResult { Ok, Damaged, Unavailable };
  OpenResult OpenFile(const std::string& file);
  std::vector<Entry> Salvage(const std::string& file) const;
  bool Write(std::string_view key, const char* kind, bool isInt, int iv, std::string_view sv);
  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::string vfs_;
  bool inMemory_ = true;
};

}  // namespace engine
