// The persistent key-value store of strings and 32-bit integers, kept in an SQLite
// file (table prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)). Every write is
// committed (WAL, synchronous FULL) before the call returns. A file that cannot be
// opened, is locked or is damaged is logged and moved aside (never deleted), and the
// store runs in memory so the app still works.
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

  // Opens DIR/settings.db, creating DIR when needed. Returns false when it fell back
  // to memory (the reason is logged).
  bool Open(const std::string& dataDir);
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
  bool OpenFile(const std::string& file);
  bool Write(std::string_view key, const char* kind, bool isInt, int iv, std::string_view sv);
  std::unique_ptr<Impl> impl_;
  std::string path_;
  bool inMemory_ = true;
};

}  // namespace engine
