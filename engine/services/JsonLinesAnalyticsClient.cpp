/*
 * Writes analytics events as JSON lines to a local file that is opened on the first accepted
 * event. LogEvent() drops and counts what arrives before Start(); after it, each event is counted,
 * formatted and appended, with a rotation first if the line would not fit. EnsureOpen(), Rotate()
 * and LogEvent() share the handle, its byte count and the failure flag: a null handle means open
 * on demand, and a set flag ends further attempts.
 */
#include "engine/services/JsonLinesAnalyticsClient.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/FileRead.h"
#include "engine/core/Log.h"

namespace engine::services {

namespace {
const char* LevelName(AnalyticsLogLevel l) {
  switch (l) {
    case AnalyticsLogLevel::Verbose:
      return "verbose";
    case AnalyticsLogLevel::Debug:
      return "debug";
    case AnalyticsLogLevel::Info:
      return "info";
    case AnalyticsLogLevel::Warning:
      return "warning";
    case AnalyticsLogLevel::Error:
      return "error";
  }
  // Reached only by a value outside the cases above, so the log call still gets a printable
  // string.
  return "?";
}
}  // namespace

JsonLinesAnalyticsClient::JsonLinesAnalyticsClient(std::string path) : path_(std::move(path)) {}

JsonLinesAnalyticsClient::~JsonLinesAnalyticsClient() {
  if (file_) std::fclose(file_);
}

void JsonLinesAnalyticsClient::Configure(const AnalyticsConfig& config) {
  config_ = config;
  LogDebug("Analytics configured: crash reporting ", config.crashReporting ? "on" : "off", ", logging ",
           config.logging ? "on" : "off", ", level ", LevelName(config.logLevel));
}

void JsonLinesAnalyticsClient::Start(const std::string& agentKey) {
  // A second Start() changes nothing and logs nothing, even with another key.
  if (started_) return;
  started_ = true;
  if (agentKey.empty())
    LogWarning("Analytics started without an agent key; events stay in the local log");
  else
    LogInfo("Analytics started; events go to ", path_.empty() ? std::string("nowhere (no data folder)") : path_);
}

std::string JsonLinesAnalyticsClient::AgentVersion() const { return "calmora-local-1"; }
std::string JsonLinesAnalyticsClient::ReleaseVersion() const { return "1.0.0"; }

std::string JsonLinesAnalyticsClient::FormatLine(std::string_view name, const AnalyticsParams* params, bool timed) {
  nlohmann::ordered_json line;
  line["event"] = std::string(name);
  // Starting from an empty object makes null params come out as {} and not as null.
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  // Assigning by key means a repeated key keeps its first place in the line but takes its last
  // value.
  if (params)
    for (const auto& [k, v] : *params) p[k] = v;
  line["params"] = std::move(p);
  line["timed"] = timed;
  // Invalid UTF-8 from a caller must not throw: replace it.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The log keeps the newest events: when it would pass its size, it becomes PATH.1
// (replacing the older one) and a new log begins.
void JsonLinesAnalyticsClient::Rotate() {
  std::fclose(file_);
  // The null handle makes the next EnsureOpen() open PATH afresh and measure it.
  file_ = nullptr;
  std::error_code ec;
  std::filesystem::rename(path_, path_ + ".1", ec);
  if (ec) LogWarning("Analytics log ", path_, " could not be rotated (", ec.message(), ")");
  bytes_ = 0;
}

bool JsonLinesAnalyticsClient::EnsureOpen() {
  if (file_) return true;
  if (failed_ || path_.empty()) return false;
  std::error_code ec;
  auto parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  file_ = OpenPrivateForAppend(path_);
  if (file_) {
    // An append stream may report position 0 until it is moved, so seek to the end to count what
    // earlier runs left.
    std::fseek(file_, 0, SEEK_END);
    long at = std::ftell(file_);
    bytes_ = at > 0 ? size_t(at) : 0;
  }
  if (!file_) {
    failed_ = true;
    LogError("Analytics log ", path_, " cannot be opened for writing (", std::strerror(errno),
             "); analytics events are not recorded");
    return false;
  }
  return true;
}

void JsonLinesAnalyticsClient::LogEvent(std::string_view name, const AnalyticsParams* params, bool timed) {
  if (!started_) {
    ++dropped_;
    LogWarning("Analytics event '", name, "' before the client started; dropped");
    return;
  }
  ++logged_;
  if (!EnsureOpen()) return;
  std::string text = FormatLine(name, params, timed);
  text.push_back('\n');
  // A line longer than the whole limit still goes into an empty file, since rotating that would
  // gain nothing. With a limit of 2000 and 1976 bytes written, a 52-byte line would make 2028, so
  // it rotates first.
  if (bytes_ > 0 && bytes_ + text.size() > rotateBytes_) Rotate();
  if (!file_ && !EnsureOpen()) return;
  bytes_ += text.size();
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
    LogError("Analytics log ", path_, " cannot be written (", std::strerror(errno),
             "); analytics events are not recorded");
    std::fclose(file_);
    file_ = nullptr;
    // Later events are still counted but stop in EnsureOpen(), which keeps the error to one
    // report.
    failed_ = true;
  }
}

}  // namespace engine::services
