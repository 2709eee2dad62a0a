// Power loss, simulated below SQLite: a VFS shim passes every call to the real file
// system and records each write, truncate, sync and delete. A power cut at any point of
// that record keeps what was synced and only a random part (or none) of what was not;
// the files rebuilt that way must open as a sound store holding every write the store
// acknowledged before the cut.
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/SettingsStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// One entry of the record. Besides the file operations it holds Ack marks, which the test adds
// itself to show where the store had confirmed a write.
struct Op {
  enum Kind { Write, Truncate, Sync, Delete, Ack } kind;
  std::string file;  // the file's name in its folder
  // For a Truncate this is the new size of the file.
  sqlite3_int64 offset = 0;
  std::string data;
  int ack = 0;  // Ack: the acknowledged write's number
};

// One list shared by the VFS callbacks and the test; the test empties it before the workload.
std::vector<Op>& Record() {
  static std::vector<Op> ops;
  return ops;
}

// Returns the default VFS. This stays the real one because the shim is registered as non-default;
// otherwise the shim would call itself.
sqlite3_vfs* RealVfs() { return static_cast<sqlite3_vfs*>(sqlite3_vfs_find(nullptr)); }

// base must come first, since SQLite passes a pointer to it and the shim casts that back to
// ShimFile. SQLite allocates the memory raw and runs no constructors, so the name is a pointer
// that ShimOpen creates and ShimClose deletes.
struct ShimFile {
  sqlite3_file base;
  sqlite3_file* real;
  std::string* name;
  bool tracked;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }
ShimFile* Shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }

int ShimClose(sqlite3_file* f) {
  int rc = Real(f)->pMethods ? Real(f)->pMethods->xClose(Real(f)) : SQLITE_OK;
  delete Shim(f)->name;
  return rc;
}
int ShimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  return Real(f)->pMethods->xRead(Real(f), p, n, off);
}
int ShimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  // Recorded before the real call, so the list has the order in which SQLite asked for the
  // operations.
  if (Shim(f)->tracked)
    Record().push_back({Op::Write, *Shim(f)->name, off, std::string(static_cast<const char*>(p), size_t(n))});
  return Real(f)->pMethods->xWrite(Real(f), p, n, off);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (Shim(f)->tracked) Record().push_back({Op::Truncate, *Shim(f)->name, size, {}});
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int ShimSync(sqlite3_file* f, int flags) {
  // The sync is what makes earlier writes to this file count as durable in AfterPowerCut; writes
  // to other files are not covered by it.
  if (Shim(f)->tracked) Record().push_back({Op::Sync, *Shim(f)->name, 0, {}});
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int ShimLock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int ShimUnlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int ShimCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int ShimFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int ShimSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int ShimDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
// Shared memory passes through unrecorded: it holds only the index of the write-ahead log, which
// SQLite rebuilds from the log itself.
int ShimShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
  return Real(f)->pMethods->xShmMap(Real(f), pg, sz, extend, p);
}
int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShimShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShimShmUnmap(sqlite3_file* f, int del) { return Real(f)->pMethods->xShmUnmap(Real(f), del); }

// Version 2: shared memory for the WAL index, no memory-mapped reads.
const sqlite3_io_methods kShimMethods = {2,
                                         ShimClose,
                                         ShimRead,
                                         ShimWrite,
                                         ShimTruncate,
                                         ShimSync,
                                         ShimFileSize,
                                         ShimLock,
                                         ShimUnlock,
                                         ShimCheckReservedLock,
                                         ShimFileControl,
                                         ShimSectorSize,
                                         ShimDeviceCharacteristics,
                                         ShimShmMap,
                                         ShimShmLock,
                                         ShimShmBarrier,
                                         ShimShmUnmap,
                                         nullptr,
                                         nullptr};

int ShimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  ShimFile* s = Shim(f);
  // The real file object lies directly behind the shim in the same block; RegisterShim asks for
  // room for both through szOsFile.
  s->real = reinterpret_cast<sqlite3_file*>(s + 1);
  // Zeroed so that pMethods is null unless the real open sets it.
  std::memset(s->real, 0, size_t(RealVfs()->szOsFile));
  int rc = RealVfs()->xOpen(RealVfs(), name, s->real, flags, outFlags);
  s->name = new std::string(name ? fs::path(name).filename().string() : "");
  // Only the database and its write-ahead log are recorded, as those two hold the settings.
  s->tracked = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
  // With null methods SQLite does not call xClose after a failed open, so the name has to be
  // deleted here.
  f->pMethods = rc == SQLITE_OK ? &kShimMethods : nullptr;
  if (rc != SQLITE_OK) delete s->name;
  return rc;
}
int ShimDelete(sqlite3_vfs*, const char* name, int syncDir) {
  Record().push_back({Op::Delete, fs::path(name).filename().string(), 0, {}});
  return RealVfs()->xDelete(RealVfs(), name, syncDir);
}
int ShimAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
  return RealVfs()->xAccess(RealVfs(), name, flags, out);
}
int ShimFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return RealVfs()->xFullPathname(RealVfs(), name, n, out);
}

void RegisterShim() {
  // Static because SQLite keeps the pointer it is given at registration. The real VFS is copied
  // and only the calls that deal with files by name are replaced.
  static sqlite3_vfs shim = [] {
    sqlite3_vfs v = *RealVfs();
    // Version 1 tells SQLite to ignore the later fields copied from the real VFS.
    v.iVersion = 1;
    v.szOsFile = int(sizeof(ShimFile)) + RealVfs()->szOsFile;
    v.zName = "powercut";
    v.pNext = nullptr;
    v.xOpen = ShimOpen;
    v.xDelete = ShimDelete;
    v.xAccess = ShimAccess;
    v.xFullPathname = ShimFullPathname;
    return v;
  }();
  // The 0 keeps the shim from becoming the default, so only a store opened with the name
  // "powercut" is recorded.
  sqlite3_vfs_register(&shim, 0);
}

// The files as the disk holds them after a power cut just before op `cut`: every synced
// write, and of the writes since a file's last sync each one with probability `keep`.
std::map<std::string, std::string> AfterPowerCut(const std::vector<Op>& ops, size_t cut, double keep,
                                                 std::mt19937& rng) {
  std::map<std::string, std::string> durable, current;
  // Operations per file since its last sync. They point into ops, which must not change while this
  // runs.
  std::map<std::string, std::vector<const Op*>> pending;
  auto apply = [](std::string& image, const Op& op) {
    if (op.kind == Op::Truncate) {
      image.resize(size_t(op.offset));
      return;
    }
    const size_t end = size_t(op.offset) + op.data.size();
    // A write past the end fills the gap with zeros: 4 bytes at offset 8 of an empty image give 12
    // bytes, the first 8 of them zero.
    if (image.size() < end) image.resize(end, '\0');
    std::memcpy(image.data() + op.offset, op.data.data(), op.data.size());
  };
  durable["settings.db"] = "";  // made (empty) by the store before SQLite sees it
  for (size_t i = 0; i < cut; ++i) {
    const Op& op = ops[i];
    switch (op.kind) {
      case Op::Write:
      case Op::Truncate:
        pending[op.file].push_back(&op);
        break;
      case Op::Sync: {
        std::string& img = durable[op.file];
        // Replayed in recorded order, because a later write may cover the same bytes as an earlier
        // one.
        for (const Op* p : pending[op.file]) apply(img, *p);
        pending[op.file].clear();
        break;
      }
      case Op::Delete:
        // A delete takes effect at once, and unsynced writes to that file go with it.
        durable.erase(op.file);
        pending.erase(op.file);
        break;
      case Op::Ack:
        break;
    }
  }
  // A keep of 0.0 loses everything unsynced. With 0.5 each operation is decided alone, so a later
  // write can survive while an earlier one is lost, as on a disk that reorders its writes.
  std::bernoulli_distribution kept(keep);
  for (auto& [file, list] : pending) {
    if (list.empty()) continue;
    std::string& img = durable[file];
    for (const Op* p : list)
      if (kept(rng)) apply(img, *p);
  }
  return durable;
}

TEST(PowerLoss, EveryAcknowledgedWriteSurvivesAnyCut) {
  RegisterShim();
  // The process id keeps test runs side by side out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("calmora-powercut-" + std::to_string(getpid()));
  fs::remove_all(dir);
  Record().clear();
  // The workload: counters and a handful of keys written again and again, the store
  // closed and opened twice on the way (checkpoints and a new write-ahead log).
  const int kWrites = 150;
  {
    SettingsStore s;
    ASSERT_TRUE(s.Open(dir.string(), "powercut"));
    for (int i = 1; i <= kWrites; ++i) {
      ASSERT_TRUE(s.SetInt("counter", i));
      ASSERT_TRUE(s.SetString("key" + std::to_string(i % 7), std::to_string(i)));
      // Added after both calls have returned, so a cut behind this mark must show both the counter
      // and the key of round i.
      Record().push_back({Op::Ack, {}, 0, {}, i});
      // At 50, 100 and 150 the store is closed and opened again. Closing the last connection moves
      // the log into the database and deletes it, so cuts can fall inside that work too.
      if (i % 50 == 0) {
        s.Close();
        ASSERT_TRUE(s.Open(dir.string(), "powercut"));
      }
    }
  }
  const std::vector<Op> ops = Record();
  size_t syncs = 0;
  for (const Op& op : ops) syncs += op.kind == Op::Sync;
  // Each round commits twice and each commit should sync. Too few syncs would mean that the record
  // cannot support the promise tested below.
  ASSERT_GT(syncs, size_t(kWrites)) << "every acknowledged write must have been synced";

  // The fixed seed lets the same build repeat a failing cut.
  std::mt19937 rng(20261224);
  // Both ends are included: 0 cuts before anything happened, ops.size() after everything.
  std::uniform_int_distribution<size_t> anyCut(0, ops.size());
  const fs::path rebuilt = dir / "rebuilt";
  for (int trial = 0; trial < 400; ++trial) {
    // The first 40 trials spread evenly over the record, so trial 10 cuts at a quarter of it; the
    // rest fall at random.
    const size_t cut = trial < 40 ? ops.size() * size_t(trial) / 40 : anyCut(rng);
    const double keep = trial % 2 ? 0.5 : 0.0;
    int acked = 0;
    for (size_t i = 0; i < cut; ++i)
      if (ops[i].kind == Op::Ack) acked = ops[i].ack;
    // Cleared for each trial, so that a log left by the one before cannot be read with the new
    // database.
    fs::remove_all(rebuilt);
    fs::create_directories(rebuilt);
    for (auto& [name, bytes] : AfterPowerCut(ops, cut, keep, rng))
      std::ofstream(rebuilt / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    SettingsStore s;
    // Opened through the default VFS, which adds nothing to the record. Open returns false even
    // when it salvages a damaged file, so a store that merely recovered its rows does not pass.
    ASSERT_TRUE(s.Open(rebuilt.string())) << "cut at op " << cut << " of " << ops.size() << " left a damaged store";
    const int counter = s.GetInt("counter", 0);
    EXPECT_GE(counter, acked) << "cut at op " << cut;
    // The counter may be one ahead: a cut between SetInt(51) and its Ack leaves acked at 50 while
    // 51 may already be durable. Round kWrites has no successor, hence the cap.
    EXPECT_LE(counter, std::min(acked + 1, kWrites)) << "cut at op " << cut;
    for (int k = 0; k < 7; ++k) {
      int last = 0;  // the last acknowledged value of key k
      for (int i = 1; i <= acked; ++i)
        if (i % 7 == k) last = i;
      // With acked at 50, key 3 was last written in round 45, as 45 % 7 = 3. A higher value is
      // allowed because the unacknowledged round may have landed. A key not written yet has last
      // at 0, which the "0" fallback meets.
      EXPECT_GE(std::stoi(s.GetString("key" + std::to_string(k), "0")), last) << "cut at op " << cut;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
