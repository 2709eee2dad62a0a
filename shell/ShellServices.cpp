/*
 * Single definitions of the shell's static hooks, all empty at program start.
 */
#include "shell/ShellServices.h"

engine::Ref<AnalyticsRouterBase> AnalyticsRouterBase::instance;
std::function<void()> ShellAds::showBanner;
std::function<void()> ShellAds::showInterstitial;
engine::Ref<SelectionScreenLink> SelectionScreenLink::live;
