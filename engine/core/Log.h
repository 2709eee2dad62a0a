// Log: levelled log lines to stderr and, when opened, to a file (--log FILE).
// Lines are written whole under a lock so that loader threads may log too.
#pragma once
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error, Off };  // Off: only as a minimum level (writes nothing)

void LogWrite(LogLevel level, std::string_view message);
bool LogOpenFile(const std::string& path);  // false when the file cannot be opened
void LogSetMinimumLevel(LogLevel level);

// Test hook: the last lines written, newest last (kept for assertions on log text).
std::string LogRecent(size_t maxLines = 64);
void LogClearRecent();

// Concatenates its arguments with operator<<.
template <class... Args>
std::string Str(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

namespace log_detail {
// A line that is one piece of text is written as it is (no stream, no copy).
template <class... Args>
void Write(LogLevel level, const Args&... a) {
  if constexpr (sizeof...(Args) == 1 && (std::is_convertible_v<const Args&, std::string_view> && ...))
    LogWrite(level, std::string_view(a...));
  else
    LogWrite(level, Str(a...));
}
}  // namespace log_detail

template <class... Args>
void LogDebug(const Args&... a) {
  log_detail::Write(LogLevel::Debug, a...);
}
template <class... Args>
void LogInfo(const Args&... a) {
  log_detail::Write(LogLevel::Info, a...);
}
template <class... Args>
void LogWarning(const Args&... a) {
  log_detail::Write(LogLevel::Warning, a...);
}
template <class... Args>
void LogError(const Args&... a) {
  log_detail::Write(LogLevel::Error, a...);
}

}  // namespace engine
