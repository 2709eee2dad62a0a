#include "engine/storage/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "engine/core/Log.h"

namespace engine {

struct SettingsStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  // Reads are served from a cache that mirrors the table: settings reads happen in
  // frame code and must not touch the disk.
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> cache;  // key -> (kind, value)

  void Finalize() {
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    get = put = del = nullptr;
    if (db) sqlite3_close(db);
    db = nullptr;
  }
};

SettingsStore::SettingsStore() : impl_(std::make_unique<Impl>()) {}
SettingsStore::~SettingsStore() { Close(); }

SettingsStore& SettingsStore::Shared() {
  static SettingsStore store;
  return store;
}

void SettingsStore::Close() {
  if (impl_) impl_->Finalize();
  impl_->cache.clear();
  inMemory_ = true;
}

void SettingsStore::OpenInMemory() {
  Close();
  inMemory_ = true;
  path_.clear();
}

namespace {
bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void MoveAside(const std::string& file) {
  namespace fs = std::filesystem;
  auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    fs::path from = file + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::path to = file + ".damaged-" + std::to_string(stamp) + suffix;
    fs::rename(from, to, ec);
    if (ec)
      LogError("settings store: could not move ", from.string(), " aside: ", ec.message());
    else
      LogWarning("settings store: kept the damaged file as ", to.string());
  }
}
}  // namespace

bool SettingsStore::OpenFile(const std::string& file) {
  Impl& m = *impl_;
  if (sqlite3_open_v2(file.c_str(), &m.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    LogError("settings store: cannot open ", file, ": ", m.db ? sqlite3_errmsg(m.db) : "out of memory");
    m.Finalize();
    return false;
  }
  sqlite3_busy_timeout(m.db, 200);
  bool ok = Exec(m.db, "PRAGMA journal_mode=WAL;") && Exec(m.db, "PRAGMA synchronous=FULL;") &&
            Exec(m.db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);");
  if (ok) {
    sqlite3_stmt* check = nullptr;
    ok = sqlite3_prepare_v2(m.db, "PRAGMA quick_check;", -1, &check, nullptr) == SQLITE_OK &&
         sqlite3_step(check) == SQLITE_ROW &&
         std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
  }
  if (ok) {
    sqlite3_stmt* all = nullptr;
    ok = sqlite3_prepare_v2(m.db, "SELECT key, kind, value FROM prefs;", -1, &all, nullptr) == SQLITE_OK;
    while (ok) {
      int rc = sqlite3_step(all);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        ok = false;
        break;
      }
      auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(all, col);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      std::string kind = text(1);
      if (kind != "int" && kind != "string") continue;  // rows of unknown kinds are left alone
      m.cache[text(0)] = {kind, text(2)};
    }
    sqlite3_finalize(all);
  }
  ok = ok &&
       sqlite3_prepare_v2(m.db,
                          "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
                          "kind=excluded.kind, value=excluded.value;",
                          -1, &m.put, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(m.db, "DELETE FROM prefs WHERE key=?1;", -1, &m.del, nullptr) == SQLITE_OK;
  if (!ok) {
    LogError("settings store: ", file, " is damaged or locked: ", sqlite3_errmsg(m.db));
    m.Finalize();
    m.cache.clear();
    return false;
  }
  return true;
}

bool SettingsStore::Open(const std::string& dataDir) {
  Close();
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  path_ = dataDir + "/settings.db";
  if (OpenFile(path_)) {
    inMemory_ = false;
    return true;
  }
  // Only a file that exists and fails its checks is moved aside; a locked or unwritable
  // one is left as it is.
  bool damaged = false;
  if (std::filesystem::exists(path_, ec)) {
    sqlite3* probe = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      int rc = sqlite3_prepare_v2(probe, "PRAGMA quick_check;", -1, &st, nullptr);
      if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
        damaged = true;
      else if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
          damaged = true;
        else if (rc == SQLITE_ROW && std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok")
          damaged = true;
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(probe);
  }
  if (damaged) {
    MoveAside(path_);
    if (OpenFile(path_)) {
      LogWarning("settings store: started a new settings file at ", path_);
      inMemory_ = false;
      return false;
    }
  }
  LogError("settings store: running in memory; settings will not be kept");
  inMemory_ = true;
  return false;
}

bool SettingsStore::HasKey(std::string_view key) const { return impl_->cache.find(key) != impl_->cache.end(); }

int SettingsStore::GetInt(std::string_view key, int fallback) const {
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end() || it->second.first != "int") return fallback;
  try {
    return std::stoi(it->second.second);
  } catch (...) { return fallback; }
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end() || it->second.first != "string") return std::string(fallback);
  return it->second.second;
}

bool SettingsStore::Write(std::string_view key, const char* kind, bool isInt, int iv, std::string_view sv) {
  Impl& m = *impl_;
  std::string value = isInt ? std::to_string(iv) : std::string(sv);
  if (m.db) {
    sqlite3_reset(m.put);
    sqlite3_bind_text(m.put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m.put, 2, kind, -1, SQLITE_STATIC);
    if (isInt)
      sqlite3_bind_int(m.put, 3, iv);
    else
      sqlite3_bind_text(m.put, 3, sv.data(), static_cast<int>(sv.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(m.put);
    sqlite3_reset(m.put);
    if (rc != SQLITE_DONE) {
      LogError("settings store: writing '", key, "' failed: ", sqlite3_errmsg(m.db));
      m.cache[std::string(key)] = {kind, value};  // the run keeps the value
      return false;
    }
  }
  m.cache[std::string(key)] = {kind, value};
  return true;
}

bool SettingsStore::SetInt(std::string_view key, int value) { return Write(key, "int", true, value, {}); }
bool SettingsStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, "string", false, 0, value);
}

bool SettingsStore::DeleteKey(std::string_view key) {
  Impl& m = *impl_;
  auto it = m.cache.find(key);
  if (it != m.cache.end()) m.cache.erase(it);
  if (!m.db) return true;
  sqlite3_reset(m.del);
  sqlite3_bind_text(m.del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(m.del);
  sqlite3_reset(m.del);
  return rc == SQLITE_DONE;
}

void SettingsStore::DeleteAll() {
  impl_->cache.clear();
  if (impl_->db) Exec(impl_->db, "DELETE FROM prefs;");
}

std::vector<SettingsStore::Entry> SettingsStore::Entries() const {
  std::vector<Entry> out;
  for (auto& [k, v] : impl_->cache) out.push_back({k, v.first, v.second});
  return out;
}

}  // namespace engine
