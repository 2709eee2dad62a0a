// Analytics client: the narrow interface the analytics components talk to. A phone
// build puts the real client library behind it; the desktop build writes a local log
// (JsonLinesAnalyticsClient).
//
//   AnalyticsClient* a = AnalyticsClient::Current();
//   a->Configure({.crashReporting = true, .logging = true, .logLevel = AnalyticsLogLevel::Verbose});
//   a->Start(agentKey);                 // the key is a secret: clients never log it
//   AnalyticsParams p{{"Game_Opened", "Slime"}};
//   a->LogEvent("Game_selection", &p, /*timed=*/true);
//
// Main thread only.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::services {

enum class AnalyticsLogLevel { Verbose, Debug, Info, Warning, Error };

struct AnalyticsConfig {
  bool crashReporting = false;
  bool logging = false;
  AnalyticsLogLevel logLevel = AnalyticsLogLevel::Warning;
};

// An event's string-to-string parameters, in the order given (a key given twice keeps
// its last value).
using AnalyticsParams = std::vector<std::pair<std::string, std::string>>;

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void Configure(const AnalyticsConfig& config) = 0;
  virtual void Start(const std::string& agentKey) = 0;
  virtual bool started() const = 0;
  virtual std::string AgentVersion() const = 0;
  virtual std::string ReleaseVersion() const = 0;
  // params may be nullptr (an event without parameters).
  virtual void LogEvent(std::string_view name, const AnalyticsParams* params, bool timed) = 0;

  // The client of this run (set by the services system; tests install their own).
  static AnalyticsClient* Current();
  static void SetCurrent(AnalyticsClient* client);
};

}  // namespace engine::services
