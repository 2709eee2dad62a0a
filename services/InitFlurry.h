// InitFlurry: starts the analytics client when the app starts and offers the two send
// operations. One per run: the first created claims `instance` and survives scene
// changes; a later copy removes itself.
//
//   InitFlurry::LogFlurry("Game selection", "Game Opened", "Slime", true);
//     -> event "Game_selection" {"Game_Opened": "Slime"}, timed
//   InitFlurry::LogFlurryWithoutParam("RateUsTapped");
//
// Every space in an event name, parameter name or value is sent as "_". The agent key
// (app setting "analyticsKey") is handed to the client only: never logged or dumped.
#pragma once
#include <string>

#include "engine/core/Object.h"

class InitFlurry : public engine::Component {
  ENGINE_COMPONENT(InitFlurry)

 public:
  static engine::Ref<InitFlurry> instance;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void LogFlurry(const std::string& eventname, const std::string& param, const std::string& value, bool boolean);
  static void LogFlurryWithoutParam(const std::string& EventName);
  static std::string ReplaceSpace(std::string str);

  std::string FLURRY_API_KEY;  // from the app settings at creation
};
