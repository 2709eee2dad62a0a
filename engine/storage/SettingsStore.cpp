/*
 * Keeps an SQLite table and an in-memory map in step: Open fills the map from the table, reads
 * look only at the map, and Write goes to the table first and then to the map. OpenFile sorts an
 * attempt into usable, damaged or unavailable, and only damage leads on through Salvage and
 * MoveAside to a second OpenFile. Without a database handle the same calls work on the map alone,
 * so the in-memory fallback needs no separate code. The map has no lock, so a write must not
 * overlap another call.
 */
#include "engine/storage/SettingsStore.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <map>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine {

struct SettingsStore::Impl {
  // Null means that no file is behind the store. Write and DeleteKey decide by this pointer, not
  // by inMemory_.
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  // Reads are served from a cache that mirrors the table: settings reads happen in
  // frame code and must not touch the disk.
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> cache;  // key -> (kind, value)

  // Statements go before the connection, because sqlite3_close refuses to close while any are
  // left. Finalizing null does nothing and the pointers are cleared afterwards, so this may run
  // after a half-finished open and may run twice.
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

// Built on first use and in memory until someone calls Open on it.
SettingsStore& SettingsStore::Shared() {
  static SettingsStore store;
  return store;
}

// The map is emptied too, so a store opened again shows only what its new file holds. path_ keeps
// its last value here; OpenInMemory clears it.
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

// How long a write waits for another process that holds the file's write lock.
constexpr int kBusyTimeoutMs = 1000;
// Probes past damaged pages when rows are salvaged (rowids of a settings table are small).
constexpr int kSalvageMaxMisses = 4096;

bool IsDamageCode(int rc) {
  // Extended codes carry the primary code in their low byte: 267, a form of SQLITE_CORRUPT, gives
  // 267 & 0xff = 11, which is SQLITE_CORRUPT.
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// The write-ahead log has to move with its database: it can hold committed rows that are not in
// the main file yet, and left behind it would sit beside the fresh file under the matching name. A
// failed rename is logged and the remaining files are still tried.
void MoveAside(const std::string& file) {
  namespace fs = std::filesystem;
  auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    fs::path from = file + suffix;
    if (!fs::exists(from, ec)) continue;
    // The suffix stays last, so the copies still pair up by name: settings.db-wal becomes
    // settings.db.damaged-N-wal beside settings.db.damaged-N.
    fs::path to = file + ".damaged-" + std::to_string(stamp) + suffix;
    fs::rename(from, to, ec);
    if (ec)
      LogError("settings store: could not move ", from.string(), " aside: ", ec.message());
    else
      LogWarning("settings store: kept the damaged file as ", to.string());
  }
}

// The settings file and its journals are the user's alone (0600), whatever the umask.
void MakePrivate(const std::string& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string f = file + suffix;
    if (suffix[0] == '\0') {
      // Creating the file here with its final mode leaves no moment in which it is open to others.
      // SQLite takes an empty file as a new database.
      int fd = ::open(f.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    ::chmod(f.c_str(), 0600);  // journals that do not exist yet inherit the file's mode
  }
}

std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  // The length is asked for after the text, so it counts the converted UTF-8 bytes, and embedded
  // zero bytes survive. An integer column comes back as decimal text, 42 as "42", and NULL as an
  // empty string.
  return t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, col))) : std::string();
}

// The prefs table must be a table with the key, kind and value columns.
bool HasExpectedSchema(sqlite3* db, std::string& why) {
  sqlite3_stmt* st = nullptr;
  bool isTable = false;
  if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name='prefs';", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    isTable = Text(st, 0) == "table";
  sqlite3_finalize(st);
  if (!isTable) {
    why = "its prefs entry is not a table";
    return false;
  }
  std::vector<std::string> columns;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid;", -1, &st, nullptr) ==
      SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) columns.push_back(Text(st, 0));
  sqlite3_finalize(st);
  // Names, number and order must all match; ORDER BY cid gives the order of declaration. A failed
  // query leaves the list empty and so fails here too.
  if (columns != std::vector<std::string>{"key", "kind", "value"}) {
    why = "its prefs table has other columns";
    return false;
  }
  return true;
}

}  // namespace

// Goes from cheap checks to costly ones and fills the map only once the file has passed them.
// Every failure leaves through give_up, which closes the handle and empties the map, so Open can
// salvage, rename or retry with nothing held.
SettingsStore::OpenResult SettingsStore::OpenFile(const std::string& file) {
  Impl& m = *impl_;
  // The reason arrives as a finished string, because sqlite3_errmsg belongs to the handle that
  // Finalize closes.
  auto give_up = [&](OpenResult r, const std::string& why) {
    LogError("settings store: ", file, " ", why);
    m.Finalize();
    m.cache.clear();
    return r;
  };
  int rc = sqlite3_open_v2(file.c_str(), &m.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           vfs_.empty() ? nullptr : vfs_.c_str());
  // A failed open normally still yields a handle, which holds the message and has to be closed; it
  // is null only when memory ran out.
  if (rc != SQLITE_OK)
    return give_up(OpenResult::Unavailable,
                   std::string("cannot be opened: ") + (m.db ? sqlite3_errmsg(m.db) : "out of memory"));
  sqlite3_busy_timeout(m.db, kBusyTimeoutMs);
  auto step_failed = [&](const char* what) {
    // This choice decides the file's fate. SQLITE_BUSY, for example, is not a damage code, so a
    // file locked by another process counts as Unavailable and is not moved aside.
    int code = sqlite3_extended_errcode(m.db);
    return give_up(IsDamageCode(code) ? OpenResult::Damaged : OpenResult::Unavailable,
                   std::string(what) + ": " + sqlite3_errmsg(m.db));
  };
  if (!Exec(m.db, "PRAGMA journal_mode=WAL;") || !Exec(m.db, "PRAGMA synchronous=FULL;"))
    return step_failed("cannot be prepared for use");
  if (!Exec(m.db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"))
    return step_failed("has no usable settings table");
  std::string why;
  // CREATE TABLE IF NOT EXISTS does nothing when a prefs table is already there, whatever its
  // columns, so its form needs a check of its own.
  if (!HasExpectedSchema(m.db, why)) return give_up(OpenResult::Damaged, "is not a settings file: " + why);
  {
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(m.db, "PRAGMA quick_check;", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    // Copied before the finalize below, which frees the column's text. A sound file gives the
    // single row "ok"; otherwise the first row describes a problem.
    std::string verdict = rc == SQLITE_ROW ? Text(check, 0) : std::string();
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) return step_failed("cannot be checked");
    if (verdict != "ok") {
      for (char& c : verdict)
        if (c == '\n') c = ' ';
      return give_up(OpenResult::Damaged, "failed its integrity check (" + Abbreviate(verdict, 200) + ")");
    }
  }
  {
    sqlite3_stmt* all = nullptr;
    rc = sqlite3_prepare_v2(m.db, "SELECT key, kind, value FROM prefs;", -1, &all, nullptr);
    // rc starts as the result of the prepare, so a failed prepare skips the loop and is caught by
    // the SQLITE_DONE test below. That test also refuses a read that broke off half-way, and
    // give_up then drops the rows read so far.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(all);
      if (rc != SQLITE_ROW) break;
      std::string kind = Text(all, 1);
      if (kind != "int" && kind != "string") continue;  // rows of unknown kinds are left alone
      m.cache[Text(all, 0)] = {kind, Text(all, 2)};
    }
    sqlite3_finalize(all);
    if (rc != SQLITE_DONE) return step_failed("cannot be read");
  }
  if (sqlite3_prepare_v2(m.db,
                         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO UPDATE SET "
                         "kind=excluded.kind, value=excluded.value;",
                         -1, &m.put, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(m.db, "DELETE FROM prefs WHERE key=?1;", -1, &m.del, nullptr) != SQLITE_OK)
    return step_failed("cannot be written");
  return OpenResult::Ok;
}

// Reads through a connection of its own, read-only, because OpenFile has closed its handle by now.
// Gives back what it could collect, which may be nothing.
std::vector<SettingsStore::Entry> SettingsStore::Salvage(const std::string& file) const {
  std::vector<Entry> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, vfs_.empty() ? nullptr : vfs_.c_str()) != SQLITE_OK) {
    sqlite3_close(db);
    return rows;
  }
  std::string why;
  sqlite3_stmt* st = nullptr;
  if (HasExpectedSchema(db, why) &&
      sqlite3_prepare_v2(db, "SELECT rowid, key, kind, value FROM prefs WHERE rowid >= ?1 ORDER BY rowid;", -1, &st,
                         nullptr) == SQLITE_OK) {
    // Walk the table in rowid order; where a damaged page stops the walk, probe on past
    // it one rowid at a time.
    sqlite3_int64 next = std::numeric_limits<sqlite3_int64>::min();
    int misses = 0;
    // Say rows 1 to 40 read well and 41 to 72 sit on a bad page. The first walk ends with next at
    // 41, then 32 probes fail and move it to 73, where the walk goes on and misses returns to 0.
    // Only an unbroken run of failures reaches the limit.
    while (misses < kSalvageMaxMisses) {
      // A statement that has been stepped must be reset before it accepts a new binding.
      sqlite3_reset(st);
      sqlite3_bind_int64(st, 1, next);
      int rc;
      bool progressed = false;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        sqlite3_int64 id = sqlite3_column_int64(st, 0);
        std::string kind = Text(st, 2);
        if (kind == "int" || kind == "string") rows.push_back({Text(st, 1), kind, Text(st, 3)});
        // Moves on for rows of unknown kinds too, so a restarted walk does not read a row twice.
        next = id + 1;
        progressed = true;
        misses = 0;
      }
      if (rc == SQLITE_DONE) break;
      // The first walk starts at the lowest possible rowid to include negative ones. If it fails
      // before any row, counting up from there would never reach the real rows.
      if (next == std::numeric_limits<sqlite3_int64>::min()) next = 1;  // rowids of the table start at 1
      if (!progressed) {
        ++misses;
        ++next;
      }
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

bool SettingsStore::Open(const std::string& dataDir, const std::string& vfs) {
  Close();
  vfs_ = vfs;
  namespace fs = std::filesystem;
  std::error_code ec;
  // Asked before the folder is created, so that a folder that was already there keeps its
  // permissions.
  const bool existed = fs::exists(dataDir, ec);
  fs::create_directories(dataDir, ec);
  if (!existed && fs::is_directory(dataDir, ec)) ::chmod(dataDir.c_str(), 0700);  // a folder we made is private
  path_ = dataDir + "/settings.db";
  MakePrivate(path_);
  OpenResult r = OpenFile(path_);
  if (r == OpenResult::Ok) {
    inMemory_ = false;
    return true;
  }
  // A damaged file gives up every row that can still be read, is kept aside, and a fresh
  // file takes those rows. A locked or unwritable one is left as it is.
  if (r == OpenResult::Damaged) {
    // Rows are read before the rename, while the database and its log still have the names that
    // SQLite pairs them by.
    std::vector<Entry> rows = Salvage(path_);
    MoveAside(path_);
    MakePrivate(path_);
    if (OpenFile(path_) == OpenResult::Ok) {
      inMemory_ = false;
      size_t kept = 0;
      for (const Entry& e : rows) {
        if (e.kind == "int") {
          char* endp = nullptr;
          long v = std::strtol(e.value.c_str(), &endp, 10);
          // The whole text must be a number: "12abc" stops at the 'a' and is skipped. The range is
          // tested while the value is still a long, before it is narrowed to int.
          if (e.value.empty() || *endp != '\0' || v < INT32_MIN || v > INT32_MAX) continue;
          // Write returns true only when the row reached the new file, so kept counts stored rows.
          // An int goes back in as an integer, not as text.
          kept += Write(e.key, "int", true, int(v), {});
        } else {
          kept += Write(e.key, "string", false, 0, e.value);
        }
      }
      LogWarning("settings store: started a new settings file at ", path_, " and recovered ", kept,
                 kept == 1 ? " setting" : " settings", " from the damaged one");
      // False although a file is in use: inMemory() tells this case from the fallback below.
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
  // The value column has no declared type, so a row of kind "int" can hold text that stoi rejects
  // by throwing. The caller then gets the fallback.
  try {
    return std::stoi(it->second.second);
  } catch (...) { return fallback; }
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) const {
  auto it = impl_->cache.find(key);
  // No conversion between kinds: a key stored by SetInt gives the fallback here.
  if (it == impl_->cache.end() || it->second.first != "string") return std::string(fallback);
  return it->second.second;
}

bool SettingsStore::Write(std::string_view key, const char* kind, bool isInt, int iv, std::string_view sv) {
  Impl& m = *impl_;
  // The map holds integers as decimal text, the same form that OpenFile reads back from the table.
  std::string value = isInt ? std::to_string(iv) : std::string(sv);
  if (m.db) {
    sqlite3_reset(m.put);
    // A string_view need not end in a zero byte, so its length is passed, and SQLITE_TRANSIENT
    // makes SQLite take a copy. The kind can be SQLITE_STATIC because the callers pass literals.
    sqlite3_bind_text(m.put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(m.put, 2, kind, -1, SQLITE_STATIC);
    if (isInt)
      sqlite3_bind_int(m.put, 3, iv);
    else
      sqlite3_bind_text(m.put, 3, sv.data(), static_cast<int>(sv.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(m.put);
    // Reset reports the failed step's error again, so sqlite3_errmsg below still describes it.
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

// The map entry goes first, so the key reads as absent for this run even when the file refuses the
// delete and the result is false. Deleting a key that does not exist counts as success.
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
