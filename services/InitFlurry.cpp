/*
 * Owns the start of the analytics client and formats the events sent to it. Awake claims the
 * instance and reads the key, which Start then needs to start the client. The send functions are
 * static and look up the current client on each call, so they work without an instance and drop
 * the event when there is no client.
 */
#include "services/InitFlurry.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/AnalyticsClient.h"
#include "shell/AppSettings.h"

ENGINE_REGISTER_COMPONENT(InitFlurry);

using engine::services::AnalyticsClient;

engine::Ref<InitFlurry> InitFlurry::instance;

void InitFlurry::Awake() {
  if (instance) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  FLURRY_API_KEY = AppSettings::Current().analyticsKey;
}

void InitFlurry::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void InitFlurry::Start() {
  if (instance.get() != this) return;
  AnalyticsClient* client = AnalyticsClient::Current();
  if (!client) {
    engine::LogWarning("No analytics client; usage events are not reported");
    return;
  }
  // Configured before Start, so the session begins with these options.
  client->Configure(
      {.crashReporting = true, .logging = true, .logLevel = engine::services::AnalyticsLogLevel::Verbose});
  client->Start(FLURRY_API_KEY);
  engine::LogDebug("AgentVersion: ", client->AgentVersion());
  engine::LogDebug("ReleaseVersion: ", client->ReleaseVersion());
}

std::string InitFlurry::ReplaceSpace(std::string str) {
  std::replace(str.begin(), str.end(), ' ', '_');
  return str;
}

void InitFlurry::LogFlurry(const std::string& eventname, const std::string& param, const std::string& value,
                           bool boolean) {
  // Logged before the client check, with its spaces intact, so the debug log shows events that are
  // then dropped.
  engine::LogDebug(eventname, " LogFlurry ", param, " ", value);
  AnalyticsClient* client = AnalyticsClient::Current();
  if (!client) return;
  const engine::services::AnalyticsParams params{{ReplaceSpace(param), ReplaceSpace(value)}};
  client->LogEvent(ReplaceSpace(eventname), &params, boolean);
}

void InitFlurry::LogFlurryWithoutParam(const std::string& EventName) {
  AnalyticsClient* client = AnalyticsClient::Current();
  if (!client) return;
  // The null pointer stands for an event without parameters.
  client->LogEvent(ReplaceSpace(EventName), nullptr, false);
}
