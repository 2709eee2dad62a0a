// Log sink: stderr plus an optional file, and a small ring of recent lines for tests.
#include "engine/core/Log.h"

#include "engine/core/FileRead.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  LogLevel minimum = LogLevel::Debug;
  std::deque<std::string> recent;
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
  s.recent.emplace_back(message);
  if (s.recent.size() > 256) s.recent.pop_front();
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
  size_t start = s.recent.size() > maxLines ? s.recent.size() - maxLines : 0;
  for (size_t i = start; i < s.recent.size(); ++i) {
    out += s.recent[i];
    out += '\n';
  }
  return out;
}

void LogClearRecent() {
  std::lock_guard lock(State().mutex);
  State().recent.clear();
}

}  // namespace engine
