/*
 * Keeps one process-wide list of system factories and hands out copies sorted by order, ties in
 * registration order; a repeated name replaces its earlier entry.
 */
#include "engine/core/Systems.h"

#include <algorithm>

namespace engine {
namespace {
std::vector<SystemFactoryEntry>& Factories() {
  // Built on first use, so static initialisers elsewhere can register in whatever order they run.
  static std::vector<SystemFactoryEntry> f;
  return f;
}
}  // namespace

void RegisterSystemFactory(std::string name, int order, SystemFactory factory) {
  auto& f = Factories();
  f.erase(std::remove_if(f.begin(), f.end(), [&](const SystemFactoryEntry& e) { return e.name == name; }), f.end());
  f.push_back({std::move(name), order, factory});
}

std::vector<SystemFactoryEntry> RegisteredSystemFactories() {
  auto f = Factories();
  std::stable_sort(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return f;
}

}  // namespace engine
