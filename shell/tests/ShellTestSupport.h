// Shared test helpers: a settings store of its own per test (in memory or in a temporary
// folder) that GameContsants reads and writes.
#pragma once
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/storage/SettingsStore.h"
#include "shell/GameContsants.h"

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    store.OpenInMemory();
    GameContsants::UseStore(&store);
  }
  void TearDown() override { GameContsants::UseStore(nullptr); }
  engine::SettingsStore store;
};

inline std::filesystem::path FreshTempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              std::to_string(reinterpret_cast<uintptr_t>(&name)));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}
