// Log sink: stderr plus an optional file, and a small ring of recent lines for tests.
#include "engine/core/Log.h"

#include "engine/core/FileRead.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  LogLevel minimum = LogLevel::Debug;
  // A ring of kept lines: each slot keeps its storage, so logging a line no longer than
  // the one it replaces takes no memory.
  static constexpr size_t kRecent = 256;
  std::array<std::string, kRecent> recent;
  size_t next = 0;   // slot of the next line
  size_t count = 0;  // lines kept (up to kRecent)
  LogState() {
    for (std::string& slot : recent) slot.reserve(kSlotBytes);  // most lines fit: none allocates
  }
  static constexpr size_t kSlotBytes = 120;
};
LogState& State() {
  static LogState state;
  return state;
}
const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
    case LogLevel::Off:
      return "error";
  }
  return "?";
}
}  // namespace

void LogWrite(LogLevel level, std::string_view message) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.recent[s.next].assign(message);
  s.next = (s.next + 1) % LogState::kRecent;
  if (s.count < LogState::kRecent) ++s.count;
  if (level < s.minimum) return;
  std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
  if (s.file) {
    std::fprintf(s.file, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
    std::fflush(s.file);
  }
}

bool LogOpenFile(const std::string& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = OpenPrivateForAppend(path);
  return s.file != nullptr;
}

void LogSetMinimumLevel(LogLevel level) {
  std::lock_guard lock(State().mutex);
  State().minimum = level;
}

std::string LogRecent(size_t maxLines) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::string out;
  const size_t n = std::min(maxLines, s.count);
  for (size_t k = n; k > 0; --k) {
    out += s.recent[(s.next + LogState::kRecent - k) % LogState::kRecent];
    out += '\n';
  }
  return out;
}

void LogClearRecent() {
  std::lock_guard lock(State().mutex);
  State().count = 0;
}

}  // namespace engine
