/*
 * Holds the process-wide analytics client as a plain pointer that is null until SetCurrent and
 * never deleted here.
 */
#include "engine/services/AnalyticsClient.h"

namespace engine::services {

namespace {
AnalyticsClient* gCurrentAnalytics = nullptr;
}  // namespace

AnalyticsClient* AnalyticsClient::Current() { return gCurrentAnalytics; }
void AnalyticsClient::SetCurrent(AnalyticsClient* client) { gCurrentAnalytics = client; }

}  // namespace engine::services
