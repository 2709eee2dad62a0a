/*
 * Keeps a list of loadable scene names, reads scene files and swaps the world from one scene to
 * the next. A load by name or index only queues an operation, with the file read on the calling
 * thread or on a worker; ActivatePending later makes the swap. LoadSceneFromText skips the queue
 * and swaps at once. Both ways end in Activate, which tears down the old scene, builds the new one
 * and then notifies subscribers. Templates are looked up in the current scene first, then in a
 * cache that outlives scene changes, then on disk.
 */
#include "engine/assets/SceneManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/Registry.h"
#include "engine/assets/SceneData.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

// ---------------------------------------------------------------- event

void SceneLoadedEvent::Add(const void* key, Handler handler) {
  // Empty handlers are dropped here so that Invoke can call each entry unchecked. One key may be
  // added several times.
  if (handler) handlers_.emplace_back(key, std::move(handler));
}

// Removes one registration per call, the newest for that key: with keys A, B, A, Remove(A) leaves
// A, B.
bool SceneLoadedEvent::Remove(const void* key) {
  for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
    if (it->first == key) {
      // A reverse iterator's base() points one element past it, so step on once before converting
      // to get the matched element.
      handlers_.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

int SceneLoadedEvent::Count(const void* key) const {
  return static_cast<int>(std::count_if(handlers_.begin(), handlers_.end(), [key](auto& h) { return h.first == key; }));
}

void SceneLoadedEvent::Invoke(const SceneInfo& scene, LoadSceneMode mode) {
  // Handlers may add or remove subscriptions while running, so iterate over a copy. Such changes
  // take effect from the next Invoke.
  auto snapshot = handlers_;
  for (auto& [key, h] : snapshot) h(scene, mode);
}

// ---------------------------------------------------------------- manager

SceneManager::SceneManager(World& world) : world_(world) {}

SceneManager::~SceneManager() {
  // Destroying a joinable std::thread terminates the process, and the workers write into these
  // operations.
  for (auto& op : pendingAsync_)
    if (op->worker_.joinable()) op->worker_.join();
}

std::string SceneManager::ScenePath(std::string_view name) const {
  std::string dir = sceneDir_.empty() ? AssetsDir() + "/scenes" : sceneDir_;
  return dir + "/" + std::string(name) + ".json";
}

bool SceneManager::LoadBuildList() {
  std::string dir = sceneDir_.empty() ? AssetsDir() + "/scenes" : sceneDir_;
  std::string path = dir + "/build.json";
  std::ifstream in(path);
  if (!in) {
    LogError("build list ", path, " cannot be read");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions turned off, bad JSON comes back as a discarded value. Each failure path
  // returns before build_ is assigned, so the previous list survives.
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    LogError("build list ", path, " is broken: expected {\"scenes\": [names...]}");
    return false;
  }
  std::vector<std::string> names;
  for (auto& s : j["scenes"]) {
    // Skipped entries take no index: ["a", 5, "b"] gives "b" index 1.
    if (s.is_string())
      names.push_back(s.get<std::string>());
    else
      LogError("build list ", path, ": an entry is not a scene name");
  }
  build_ = std::move(names);
  return true;
}

void SceneManager::SetBuildList(std::vector<std::string> names) { build_ = std::move(names); }

// With duplicate names the lowest index wins; -1 means not listed.
int SceneManager::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < build_.size(); ++i)
    if (build_[i] == name) return static_cast<int>(i);
  return -1;
}

// True means the file was read and the scene is queued, not that it is active. There is one slot,
// so a later successful call replaces an earlier one, while a failed call leaves it queued.
bool SceneManager::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    LogError("Scene '", name, "' couldn't be loaded: it is not in the build list");
    return false;
  }
  std::string error;
  auto data = ReadSceneFile(ScenePath(name), &error);
  if (!data) {
    LogError(error, "; scene '", name, "' not loaded");
    return false;
  }
  auto op = std::make_shared<AsyncOperation>();
  op->name_ = std::string(name);
  op->buildIndex_ = index;
  op->data_ = std::move(data);
  op->ready_ = true;
  pendingSync_ = op;
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
    LogError("Scene with build index ", buildIndex, " couldn't be loaded: the build list has ", build_.size(),
             " scenes");
    return false;
  }
  return LoadScene(build_[static_cast<size_t>(buildIndex)]);
}

// Never returns null: an unlisted name yields an operation already marked failed and done.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->name_ = std::string(name);
  op->buildIndex_ = BuildIndexOf(name);
  if (op->buildIndex_ < 0) {
    LogError("Scene '", name, "' couldn't be loaded: it is not in the build list");
    op->failed_ = true;
    op->done_ = true;
    return op;
  }
  std::string path = ScenePath(name);
  // The worker can use a raw pointer because pendingAsync_ keeps the operation alive until its
  // thread has been joined.
  AsyncOperation* raw = op.get();
  op->worker_ = std::thread([raw, path] {
    std::string error;
    raw->data_ = ReadSceneFile(path, &error);
    if (raw->data_)
      PrefetchSceneAssets(*raw->data_);
    else
      LogError(error);
    // Set last, on success and failure alike: ActivatePending reads data_ only after seeing this
    // flag.
    raw->ready_ = true;
  });
  pendingAsync_.push_back(op);
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
    LogError("Scene with build index ", buildIndex, " couldn't be loaded: the build list has ", build_.size(),
             " scenes");
    auto op = std::make_shared<AsyncOperation>();
    op->failed_ = true;
    op->done_ = true;
    return op;
  }
  return LoadSceneAsync(build_[static_cast<size_t>(buildIndex)]);
}

bool SceneManager::LoadSceneFromText(std::string_view name, std::string_view text, int buildIndex) {
  std::string error;
  auto data = ParseSceneText(text, std::string(name), &error, sceneDir_.empty() ? AssetsDir() + "/scenes" : sceneDir_);
  if (!data) {
    LogError(error);
    return false;
  }
  Activate(data, std::string(name), buildIndex);
  return true;
}

// Blocks until the reads finish but activates nothing; the next ActivatePending finds these
// operations ready.
void SceneManager::WaitForLoaders() {
  for (auto& op : pendingAsync_)
    if (op->worker_.joinable()) op->worker_.join();
}

void SceneManager::ActivatePending() {
  if (pendingSync_) {
    // Empty the slot before activating, so a LoadScene call from a handler is kept for the next
    // ActivatePending.
    auto op = std::move(pendingSync_);
    pendingSync_.reset();
    Activate(op->data_, op->name_, op->buildIndex_);
    op->done_ = true;
  }
  // Index rather than iterator, since a handler may append to pendingAsync_ during Activate.
  // Operations activate as they become ready: if the second finishes first, it is shown until the
  // first replaces it.
  for (size_t i = 0; i < pendingAsync_.size();) {
    auto op = pendingAsync_[i];
    if (!op->ready_.load()) {
      ++i;
      continue;
    }
    if (op->worker_.joinable()) op->worker_.join();
    // The next operation shifts into slot i, so i is not advanced. The local op keeps this one
    // alive.
    pendingAsync_.erase(pendingAsync_.begin() + static_cast<long>(i));
    if (!op->data_) {
      LogError("Scene '", op->name_, "' couldn't be loaded; the current scene stays");
      op->failed_ = true;
      op->done_ = true;
      continue;
    }
    Activate(op->data_, op->name_, op->buildIndex_);
    op->done_ = true;
    // Callers may hold the operation for long; release the parsed scene now.
    op->data_.reset();
  }
}

// Needs non-null data, which callers check. Systems are told before teardown and again after the
// build, and sceneLoaded_ handlers run last, when the new scene is complete.
void SceneManager::Activate(const std::shared_ptr<SceneData>& data, const std::string& name, int buildIndex) {
  for (EngineSystem* s : std::vector<EngineSystem*>(world_.systems())) s->BeforeSceneChange();
  // Every loaded scene goes; survivors (scene 0) stay.
  std::vector<int> handles;
  // Collect distinct handles before destroying anything: roots with handles 0, 3, 3, 5 give 3 and
  // 5.
  for (GameObject* r : world_.roots())
    if (r->sceneHandle() != 0 && std::find(handles.begin(), handles.end(), r->sceneHandle()) == handles.end())
      handles.push_back(r->sceneHandle());
  // A scene without root objects does not show up in the loop above, so add the active handle
  // separately.
  if (active_.handle && std::find(handles.begin(), handles.end(), active_.handle) == handles.end())
    handles.push_back(active_.handle);
  for (int h : handles) world_.DestroyScene(h);
  sceneTemplates_.clear();

  int handle = world_.NewSceneHandle();
  world_.SetActiveSceneHandle(handle);
  active_ = SceneInfo{name, buildIndex, handle};
  BuildScene(world_, *data, handle, &sceneTemplates_);
  for (EngineSystem* s : std::vector<EngineSystem*>(world_.systems())) s->AfterSceneChange();
  LogInfo("scene loaded: ", name);
  sceneLoaded_.Invoke(active_, LoadSceneMode::Single);
}

// Returns null without logging if no such file exists, but logs a file that cannot be read.
GameObject* SceneManager::FindTemplate(std::string_view name) {
  for (auto& [n, t] : sceneTemplates_)
    if (n == name && t) return t.get();
  for (auto& [n, t] : globalTemplates_)
    if (n == name && t) return t.get();
  std::string path = AssetsDir() + "/templates/" + std::string(name) + ".json";
  if (!std::filesystem::exists(path)) return nullptr;
  std::string error;
  auto data = ReadSceneFile(path, &error);
  if (!data) {
    LogError(error);
    return nullptr;
  }
  // A template file holds one object, or {"objects": [one]}.
  nlohmann::json& root = data->root;
  if (!root.contains("objects")) {
    nlohmann::json wrapped = nlohmann::json::object();
    wrapped["templates"] = nlohmann::json::array({root});
    root = std::move(wrapped);
  } else {
    // Both file layouts are brought to a "templates" array, so BuildScene gets a single form.
    root["templates"] = root["objects"];
    root.erase("objects");
  }
  std::vector<std::pair<std::string, Ref<GameObject>>> made;
  // Handle 0 is the one Activate spares, so these templates outlast scene changes.
  BuildScene(world_, *data, 0, &made);
  GameObject* found = nullptr;
  for (auto& [n, t] : made) {
    if (n == name && t) found = t.get();
    globalTemplates_.emplace_back(n, t);
  }
  // If no object bears the requested name, the first one stands in. Caching it under that name
  // below spares the next lookup the disk.
  if (!found && !made.empty()) found = made.front().second.get();
  if (found) globalTemplates_.emplace_back(std::string(name), Ref<GameObject>(found));
  return found;
}

}  // namespace engine
