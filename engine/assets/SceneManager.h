// Scenes: the build list (assets/scenes/build.json), loading by name or build index at
// once or asynchronously, the scene-loaded event, templates and the active scene.
//
// A load always replaces every loaded scene; objects marked to survive are kept. Both
// kinds of load activate in frame step 2: the synchronous one on the next frame, the
// asynchronous one on the first frame after its worker thread has read and decoded
// the file (and prefetched its assets).
//
// AsyncOperation states: loading -> ready (worker done) -> done (activated) | failed.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class World;

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  int handle = 0;
  bool IsValid() const { return handle != 0; }
};

enum class LoadSceneMode { Single };

// Accepts the same handler (by key) several times; Remove takes away one copy. A
// notification calls a snapshot of the handlers taken when it starts.
class SceneLoadedEvent {
 public:
  using Handler = std::function<void(const SceneInfo&, LoadSceneMode)>;
  void Add(const void* key, Handler handler);
  bool Remove(const void* key);
  int Count(const void* key) const;
  size_t size() const { return handlers_.size(); }
  void Invoke(const SceneInfo& scene, LoadSceneMode mode);

 private:
  std::vector<std::pair<const void*, Handler>> handlers_;
};

struct SceneData;  // parsed scene file (SceneLoader.cpp)

class AsyncOperation {
 public:
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  float progress() const { return done_ ? 1.0f : (ready_.load() ? 0.9f : 0.0f); }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  int buildIndex_ = -1;
  std::atomic<bool> ready_{false};
  bool done_ = false;
  bool failed_ = false;
  std::shared_ptr<SceneData> data_;
  std::thread worker_;
};

class SceneManager {
 public:
  explicit SceneManager(World& world);
  ~SceneManager();

  // Reads assets/scenes/build.json. Returns false (and logs) when missing or broken.
  bool LoadBuildList();
  void SetBuildList(std::vector<std::string> names);
  const std::vector<std::string>& buildList() const { return build_; }
  int BuildIndexOf(std::string_view name) const;  // -1 when not listed

  // False (and a logged error) for an unknown name or index or an unreadable file; the
  // current scene stays.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  // Builds a scene from JSON text at once (tests, tools). Returns false on a parse error.
  bool LoadSceneFromText(std::string_view name, std::string_view json, int buildIndex = -1);

  const SceneInfo& activeScene() const { return active_; }
  SceneLoadedEvent& sceneLoaded() { return sceneLoaded_; }
  bool loadPending() const { return pendingSync_ != nullptr || !pendingAsync_.empty(); }

  // Templates: "template:Name" looks in the active scene's templates, then in
  // assets/templates/Name.json (loaded once, kept for the run).
  GameObject* FindTemplate(std::string_view name);

  void ActivatePending();  // frame step 2
  // Blocks until every asynchronous load has read and decoded its file; activation still
  // waits for frame step 2. Scripted and test runs call it before each frame so that a
  // run on the fixed clock never races the loader thread.
  void WaitForLoaders();

  // Where scene files are read from (default AssetsDir()/scenes).
  void SetSceneDir(std::string dir) { sceneDir_ = std::move(dir); }
  std::string ScenePath(std::string_view name) const;

 private:
  void Activate(const std::shared_ptr<SceneData>& data, const std::string& name, int buildIndex);

  World& world_;
  std::vector<std::string> build_;
  std::string sceneDir_;
  SceneInfo active_;
  SceneLoadedEvent sceneLoaded_;
  std::shared_ptr<AsyncOperation> pendingSync_;
  std::vector<std::shared_ptr<AsyncOperation>> pendingAsync_;
  std::vector<std::pair<std::string, Ref<GameObject>>> globalTemplates_;
  std::vector<std::pair<std::string, Ref<GameObject>>> sceneTemplates_;
};

// Scene-file parsing and building, shared with templates and the fuzz target.
// A file {"extends": "Base", "overrides": {"Object/Path#Type": {fields...}}} is the scene
// Base.json of `baseDir` (the file's own folder) with those fields set; without a folder
// "extends" is an error.
std::shared_ptr<SceneData> ParseSceneText(std::string_view text, const std::string& fileLabel, std::string* error,
                                          const std::string& baseDir = {});
std::shared_ptr<SceneData> ReadSceneFile(const std::string& path, std::string* error);
void PrefetchSceneAssets(const SceneData& data);
// Creates the file's objects in `sceneHandle` (templates as prototypes); returns the roots.
std::vector<GameObject*> BuildScene(World& world, const SceneData& data, int sceneHandle,
                                    std::vector<std::pair<std::string, Ref<GameObject>>>* templatesOut);

}  // namespace engine
