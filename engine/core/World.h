// The World: every scene object, the frame loop, time, randomness, input state, the
// loaded scenes and the engine systems (physics, drawing, UI, audio) plugged into it.
//
// Frame order (Frame()):
//  1) input for the frame (fed by the caller before Frame)
//  2) a finished scene load is activated (old scenes destroyed, survivors kept, creation
//     and enable, scene-loaded notification)
//  3) pending start steps, then systems' TakeInput (the UI's presses, taps and drags:
//     a press that went down on the UI is hidden from the scene before anything reads it)
//  4) zero or more fixed steps of 0.02 s game time: FixedUpdate, then each system's
//     FixedStep (physics simulation and its contact / trigger notifications)
//  5) pointer events (systems' PointerEvents: colliders)
//  6) Update
//  7) routines and delayed calls that are due
//  8) LateUpdate, then systems' LateFrame (tweens)
//  9) deferred destroys
// 10) drawing (systems' Draw)
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"

namespace engine {

class SceneManager;

struct Time {
  float deltaTime = 0.0f;          // scaled, capped frame time
  float unscaledDeltaTime = 0.0f;  // capped, unscaled
  float fixedDeltaTime = 0.02f;
  float timeScale = 1.0f;
  double time = 0.0;  // scaled game time since start
  double unscaledTime = 0.0;
  double realtimeSinceStartup = 0.0;  // uncapped
  double fixedTime = 0.0;
  uint64_t frameCount = 0;
  bool inFixedStep = false;
  static constexpr float kMaxDeltaTime = 1.0f / 3.0f;
};

struct Screen {
  int width = 1080;  // pixels
  int height = 1920;
  float dpi = 420.0f;
  int sleepTimeout = -2;  // -1 never sleep, -2 system setting
  // Window pixels -> logical pixels: logical = (window - windowOffset) / windowScale,
  // with the window's y already flipped to point up. Drawing sets it when it fits the
  // logical screen into a window of another size.
  float windowScale = 1.0f;
  Vec2 windowOffset{0.0f};
};

// Engine services that plug into the frame loop. Lower order() runs first in each step.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual int order() const { return 0; }
  virtual void FixedStep(float /*dt*/) {}
  virtual void TakeInput() {}
  virtual void PointerEvents() {}
  virtual void LateFrame() {}
  virtual void Draw() {}
  virtual void ApplicationPause(bool /*paused*/) {}  // the app goes to the background / returns
  virtual void ApplicationQuit() {}                  // after the components' OnApplicationQuit
  virtual void BeforeSceneChange() {}                // old scenes are about to be destroyed
  virtual void AfterSceneChange() {}                 // the new scene is created, before scene-loaded
  // Automation hooks (engine/app's script runner and dump).
  virtual bool CaptureScreenshot(const std::string& /*pngPath*/) { return false; }
  // Screen rectangle [x, y, w, h] in pixels (origin bottom left) of a UI rectangle or of
  // an object's projected bounds; false when this system does not know the object.
  virtual bool ScreenRectOf(const GameObject& /*obj*/, Vec4& /*rect*/) const { return false; }
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the app is running (set by the first World created, or explicitly).
  static World* Current();
  static void SetCurrent(World* w);

  // --- frame loop ---
  void Frame(float realDt);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void SetTimeScale(float s);
  Random& random() { return random_; }
  Input& input() { return input_; }
  Screen& screen() { return screen_; }
  // The main camera's ray through a screen point (pixels, origin bottom left). Drawing
  // installs the provider; physics ray casts and pointer events on colliders use it.
  using ScreenRayFn = std::function<bool(Vec2 screenPoint, Ray& ray)>;
  void SetScreenRayProvider(ScreenRayFn fn) { screenRay_ = std::move(fn); }
  bool ScreenPointToRay(Vec2 screenPoint, Ray& ray) const { return screenRay_ && screenRay_(screenPoint, ray); }
  // Application quit: the app loop ends after the current frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- objects ---
  // Creates an object in the active scene (or under parent), active, with Awake / OnEnable
  // run for components as they are added.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Copies a template or live object (its subtree, components and fields; references
  // into the subtree point to the copy) and places it in the active scene.
  GameObject* Instantiate(GameObject* original, GameObject* parent = nullptr);
  GameObject* Instantiate(GameObject* original, const Vec3& position, const Quat& rotation,
                          GameObject* parent = nullptr);
  void Destroy(GameObject* obj, float delay = 0.0f);  // at the end of the frame (or after delay)
  void Destroy(Component* c);
  void DestroyImmediate(GameObject* obj);
  void DontDestroyOnLoad(GameObject* obj);

  GameObject* Find(std::string_view nameOrPath) const;  // active objects only
  GameObject* FindIncludingInactive(std::string_view nameOrPath) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  const std::vector<GameObject*>& roots() const { return roots_; }  // every scene's roots, in order
  size_t objectCount() const { return objects_.size(); }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) r->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }

  // --- systems ---
  void AddSystem(EngineSystem* system);  // not owned
  void RemoveSystem(EngineSystem* system);
  const std::vector<EngineSystem*>& systems() const { return systems_; }
  template <class T>
  T* GetSystem() const {
    for (EngineSystem* s : systems_)
      if (auto* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }

  // --- scenes (engine/assets/SceneManager.h) ---
  SceneManager& scenes() { return *scenes_; }
  int activeSceneHandle() const { return activeScene_; }

  // --- used by the scene loader, the template copier and the systems ---
  // Objects made inside a batch are activated together when the batch ends, in order.
  void BeginBatch();
  void EndBatch();
  GameObject* CreateDetached(std::string name, GameObject* parent, int sceneHandle);
  int NewSceneHandle() { return nextScene_++; }
  void SetActiveSceneHandle(int h) { activeScene_ = h; }
  void DestroyScene(int sceneHandle);  // immediate, keeps survivors
  void CallApplicationQuit();
  void CallApplicationPause(bool paused);
  void DestroyAll();
  // Components count in the per-frame update list (a benchmark figure).
  size_t updateListSize() const { return updateList_.size(); }

  // Routine and delayed-call scheduler (Component forwards here).
  uint64_t StartRoutine(Component* owner, Routine routine);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(const Component* owner);
  void StopRoutinesOfObject(const GameObject* obj);
  void AddInvoke(Component* owner, std::string_view name, std::function<void()> fn, float delay, float rate);
  void CancelInvokes(const Component* owner, std::string_view name, bool all);
  bool HasInvoke(const Component* owner, std::string_view name) const;
  size_t routineCount() const;

 private:
  friend class GameObject;
  friend class Component;

  struct RunningRoutine {
    uint64_t id;
    Ref<Component> owner;
    const GameObject* ownerObject;
    Routine::Handle root;
    bool stopRequested = false;  // stopped from inside its own segment: destroyed after it suspends
  };
  struct DelayedCall {
    uint64_t id;
    Ref<Component> owner;
    std::string name;
    std::function<void()> fn;
    double due;
    float rate;  // <= 0: once
    bool cancelled;
  };
  struct TimedDestroy {
    Ref<GameObject> target;
    double due;
  };

  void Attach(GameObject* obj, GameObject* parent);
  void Detach(GameObject* obj);
  void UpdateActive(GameObject* obj, bool parentActive);
  void Activate(GameObject* obj);
  void Deactivate(GameObject* obj);
  void EnableComponent(Component* c);
  void DisableComponent(Component* c);
  void AwakeComponent(Component* c);
  void AddToUpdateList(Component* c);
  void RemoveFromUpdateList(Component* c);
  void CompactUpdateList();
  void DestroyNow(GameObject* obj);
  void DestroyComponentNow(Component* c);
  void RunStarts();
  void RunFixedSteps();
  void RunRoutines();
  void RunInvokes();
  void RunDeferredDestroys();
  bool Step(Routine::Handle h);  // resumes the innermost routine; true when finished
  void ArmWait(Routine::Handle h);
  bool Ready(Routine::Handle h) const;
  GameObject* FindImpl(std::string_view nameOrPath, bool includeInactive) const;
  void CompactRoutinesIfIdle();

  Time time_;
  Random random_;
  Input input_;
  Screen screen_;
  double fixedAccumulator_ = 0.0;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> updateList_;           // enabled components of active objects; nulls compacted
  std::vector<Ref<GameObject>> activationKids_;  // Activate/Deactivate: the children being visited
  bool updateListHasGaps_ = false;
  bool quitRequested_ = false;
  ScreenRayFn screenRay_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<GameObject>> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::vector<TimedDestroy> timedDestroy_;
  std::vector<EngineSystem*> systems_;
  std::vector<RunningRoutine> routines_;
  std::vector<DelayedCall> invokes_;
  uint64_t running_ = 0;  // id of the routine whose segment is executing
  uint64_t nextRoutineId_ = 1;
  uint64_t nextInvokeId_ = 1;
  int batchDepth_ = 0;
  std::vector<GameObject*> batchRoots_;
  int nextScene_ = 1;
  int activeScene_ = 1;
  std::unique_ptr<SceneManager> scenes_;
};

}  // namespace engine
