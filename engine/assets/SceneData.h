// The parsed form of a scene file, private to the assets module.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
struct SceneData {
  nlohmann::json root;
  std::string label;  // file name for messages
};
}  // namespace engine
