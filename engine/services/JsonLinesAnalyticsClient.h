// JsonLinesAnalyticsClient: the desktop analytics client. Each event becomes one line
//   {"event":"Game_selection","params":{"Game_Opened":"Slime"},"timed":true}
// appended to a file (DATA_DIR/analytics.jsonl in the app) and flushed at once, so a
// crash or a kill loses nothing already reported. Events logged before Start() are
// dropped, as a network client drops them; a file that cannot be written is reported
// once in the log and the app goes on without it. The file is private (0600) and kept
// to about 1 MiB: past that it moves to PATH.1 and a new file begins. The agent key is kept only as
// "given or not": it never reaches the log or the file.
#pragma once
#include <cstdio>
#include <string>

#include "engine/services/AnalyticsClient.h"

namespace engine::services {

class JsonLinesAnalyticsClient final : public AnalyticsClient {
 public:
  // An empty path keeps no file (events are only counted).
  explicit JsonLinesAnalyticsClient(std::string path);
  ~JsonLinesAnalyticsClient() override;
  JsonLinesAnalyticsClient(const JsonLinesAnalyticsClient&) = delete;
  JsonLinesAnalyticsClient& operator=(const JsonLinesAnalyticsClient&) = delete;

  void Configure(const AnalyticsConfig& config) override;
  void Start(const std::string& agentKey) override;
  bool started() const override { return started_; }
  std::string AgentVersion() const override;
  std::string ReleaseVersion() const override;
  void LogEvent(std::string_view name, const AnalyticsParams* params, bool timed) override;

  const std::string& path() const { return path_; }
  const AnalyticsConfig& config() const { return config_; }
  size_t eventsLogged() const { return logged_; }  // accepted after Start
  size_t eventsDropped() const { return dropped_; }

  // The file is rotated to PATH.1 before it grows past this size (default 1 MiB).
  void SetRotateBytes(size_t bytes) { rotateBytes_ = bytes; }

  // One event as its JSON line (without the newline).
  static std::string FormatLine(std::string_view name, const AnalyticsParams* params, bool timed);

 private:
  bool EnsureOpen();
  void Rotate();

  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;  // the file could not be opened or written: reported once
  bool started_ = false;
  AnalyticsConfig config_;
  size_t logged_ = 0;
  size_t dropped_ = 0;
  size_t bytes_ = 0;  // size of the open file
  size_t rotateBytes_ = size_t(1) << 20;
};

}  // namespace engine::services
