// The frame loop, the lifecycle of objects and components, and the routine scheduler.
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/SceneManager.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// The first World constructed becomes current and stays so until SetCurrent replaces it or it is
// destroyed. Later Worlds leave the pointer alone, and a destructor clears it only when it points
// to that same World.
World* gCurrent = nullptr;
}

World* World::Current() { return gCurrent; }
void World::SetCurrent(World* w) { gCurrent = w; }

World::World() : scenes_(std::make_unique<SceneManager>(*this)) {
  if (!gCurrent) gCurrent = this;
}

World::~World() {
  DestroyAll();
  if (gCurrent == this) gCurrent = nullptr;
}

// Routines and delayed calls go before the objects they refer to. Roots then go from the back, and
// each DestroyNow takes its own entry out of roots_, which is what ends the loop.
void World::DestroyAll() {
  for (auto& r : routines_) {
    for (Routine::Handle h = r.root; h;) {
      // The child handle is stored in the promise, inside the frame, so it has to be read before
      // destroy() frees that frame.
      Routine::Handle next = h.promise().kind == Routine::WaitKind::Child ? h.promise().child : Routine::Handle{};
      h.destroy();
      h = next;
    }
  }
  routines_.clear();
  invokes_.clear();
  while (!roots_.empty()) DestroyNow(roots_.back());
  // Attach keeps prototypes out of roots_, so parentless ones are still in the table here and are
  // freed by this clear instead of by DestroyNow.
  objects_.clear();
  updateList_.clear();
  pendingStart_.clear();
}

void World::SetTimeScale(float s) {
  // NaN, infinite and negative scales become 0. Game time then stands still, and with it
  // WaitForSeconds, Invoke and timed destroys, while unscaled time goes on.
  if (!std::isfinite(s) || s < 0.0f) {
    LogWarning("time scale ", s, " is not valid; using 0");
    s = 0.0f;
  }
  time_.timeScale = s;
}

// ---------------------------------------------------------------- frame

void World::Frame(float realDt) {
  if (!std::isfinite(realDt) || realDt < 0.0f) realDt = 0.0f;
  time_.realtimeSinceStartup += realDt;
  // Only realtimeSinceStartup sees the full length of a stall. If the cap were 0.1, a 2-second
  // stall at time scale 0.5 would add 2 to realtimeSinceStartup, 0.1 to unscaledTime and 0.05 to
  // time.
  float capped = std::min(realDt, Time::kMaxDeltaTime);
  time_.unscaledDeltaTime = capped;
  time_.deltaTime = capped * time_.timeScale;
  time_.unscaledTime += capped;
  time_.time += time_.deltaTime;
  ++time_.frameCount;

  scenes_->ActivatePending();  // 2
  RunStarts();                 // 3
  for (EngineSystem* s : systems_) s->TakeInput();
  RunFixedSteps();                                          // 4
  for (EngineSystem* s : systems_) s->PointerEvents();      // 5
  // The count is taken first, so components enabled by an Update land past n and are left out of
  // this pass. Disabling only nulls a slot, so the indexes hold. started_ skips components still
  // waiting for RunStarts.
  for (size_t i = 0, n = updateList_.size(); i < n; ++i) {  // 6
    Component* c = updateList_[i];
    if (c && c->started_) c->Update();
  }
  RunRoutines();  // 7
  RunInvokes();
  for (size_t i = 0, n = updateList_.size(); i < n; ++i) {  // 8
    Component* c = updateList_[i];
    if (c && c->started_) c->LateUpdate();
  }
  for (EngineSystem* s : systems_) s->LateFrame();
  RunDeferredDestroys();  // 9
  // Has to run while no loop is walking the update list by index, because it moves entries to new
  // positions.
  CompactUpdateList();
  for (EngineSystem* s : systems_) s->Draw();  // 10
}

void World::RunStarts() {
  // Starts may enable more components; those start in this same step.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    // OnEnable queues a component each time it is enabled before its Start, so it may be listed
    // twice or be disabled again by now. started_ stops the second entry; a disabled one is
    // dropped and queued afresh when next enabled.
    Component* c = pendingStart_[i].get();
    if (!c || c->started_ || !c->isActiveAndEnabled() || !c->inUpdateList_) continue;
    c->started_ = true;
    c->Start();
  }
  pendingStart_.clear();
}

void World::RunFixedSteps() {
  // Whole steps are taken from the accumulator and the rest carries over: with a step of 0.02, a
  // delta of 0.05 gives two steps and leaves 0.01 for the next frame.
  fixedAccumulator_ += time_.deltaTime;
  const double step = time_.fixedDeltaTime;
  // The tolerance lets a sum that rounding left just under one step still count as one, which is
  // why the remainder can end slightly negative and is clamped below. A step of 0 would never use
  // up the accumulator, hence the second test.
  while (fixedAccumulator_ + 1e-7 >= step && step > 0.0) {
    fixedAccumulator_ -= step;
    time_.inFixedStep = true;
    time_.fixedTime += step;
    for (size_t i = 0, n = updateList_.size(); i < n; ++i) {
      Component* c = updateList_[i];
      if (c && c->started_) c->FixedUpdate();
    }
    for (EngineSystem* s : systems_) s->FixedStep(static_cast<float>(step));
    time_.inFixedStep = false;
  }
  if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
}

// ---------------------------------------------------------------- systems

void World::AddSystem(EngineSystem* s) {
  // Adding a system twice has no effect. The stable sort keeps systems of equal order in the
  // sequence they were added.
  if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) return;
  systems_.push_back(s);
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

void World::RemoveSystem(EngineSystem* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// ---------------------------------------------------------------- objects

GameObject* World::CreateDetached(std::string name, GameObject* parent, int sceneHandle) {
  auto obj = std::make_unique<GameObject>(this, std::move(name));
  GameObject* raw = obj.get();
  // A parent's scene wins over sceneHandle, so a new child belongs to the same scene as its
  // parent.
  raw->scene_ = parent ? parent->scene_ : sceneHandle;
  // worldIndex_ must match the slot in objects_ at all times, because DestroyNow uses it to find
  // the owning pointer without a search.
  raw->worldIndex_ = objects_.size();
  objects_.push_back(std::move(obj));
  Attach(raw, parent);
  // Only the top of an inactive subtree is listed. If a batch creates A and then B under A, B's
  // parent is still inactive, so B is left out and is reached later when A is activated.
  if (batchDepth_ > 0 && !raw->isPrototype() && (!parent || parent->activeInHierarchy_)) batchRoots_.push_back(raw);
  return raw;
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  GameObject* g = CreateDetached(std::move(name), parent, activeScene_);
  // Inside a batch the object stays inactive, and no Awake runs until the outermost EndBatch.
  if (batchDepth_ == 0 && !g->isPrototype()) UpdateActive(g, parent ? parent->activeInHierarchy_ : true);
  return g;
}

void World::BeginBatch() { ++batchDepth_; }

void World::EndBatch() {
  if (--batchDepth_ > 0) return;
  std::vector<GameObject*> list;
  list.swap(batchRoots_);
  // Activation runs component handlers, which may destroy objects later in the list; their Refs
  // then read null and are skipped. The list was swapped out first so that handlers can open a
  // batch of their own.
  std::vector<Ref<GameObject>> refs(list.begin(), list.end());
  for (auto& r : refs) {
    GameObject* g = r.get();
    if (!g || g->isPrototype() || g->activeInHierarchy_) continue;
    UpdateActive(g, g->parent_ ? g->parent_->activeInHierarchy_ : true);
  }
}

void World::Attach(GameObject* obj, GameObject* parent) {
  obj->parent_ = parent;
  if (parent)
    parent->children_.push_back(obj);
  else if (!obj->isPrototype())
    roots_.push_back(obj);
  obj->transform_.MarkDirty();
}

void World::Detach(GameObject* obj) {
  // Searched from the back: objects are destroyed last first, so a whole list goes in
  // linear time.
  auto drop = [obj](std::vector<GameObject*>& list) {
    // A reverse iterator's base() is one past its element, so next(it).base() is the element
    // itself: with obj at index 3, it.base() points to 4 and next(it).base() to 3.
    auto it = std::find(list.rbegin(), list.rend(), obj);
    if (it != list.rend()) list.erase(std::next(it).base());
  };
  drop(obj->parent_ ? obj->parent_->children_ : roots_);
  obj->parent_ = nullptr;
}

void World::UpdateActive(GameObject* obj, bool parentActive) {
  // Prototypes are never active, whatever their own flag says. Acting only on a change keeps
  // handlers from running twice when a state is applied again.
  bool want = parentActive && obj->activeSelf_ && !obj->isPrototype();
  if (want == obj->activeInHierarchy_) { return; }
  if (want)
    Activate(obj);
  else
    Deactivate(obj);
}

void World::Activate(GameObject* obj) {
  obj->activeInHierarchy_ = true;
  Ref<GameObject> self(obj);
  // Each component gets Awake and then OnEnable before the next one is touched, and all of them
  // come before the children. The size is read on every pass because a handler may add components;
  // awoken_ and inUpdateList_ keep those from being awoken or enabled twice.
  for (size_t i = 0; i < obj->components_.size(); ++i) {
    if (!self || !obj->activeInHierarchy_) return;
    Component* c = obj->components_[i].get();
    AwakeComponent(c);
    if (self && obj->activeInHierarchy_) EnableComponent(c);
  }
  // The children as they are now (a handler may reparent or destroy them on the way),
  // kept on one shared stack: each level reads its own slice by index.
  const size_t first = activationKids_.size();
  activationKids_.insert(activationKids_.end(), obj->children_.begin(), obj->children_.end());
  const size_t last = activationKids_.size();
  // Nested levels push above last and trim back before they return. With 3 children here the slice
  // is 0 to 2; a child with 2 children of its own uses 3 and 4, then cuts the stack back to 3. The
  // vector may reallocate meanwhile, so entries are read by index.
  for (size_t i = first; i < last; ++i) {
    // Leaves by break, not return, so that this level's slice is still removed from the shared
    // stack.
    if (!self || !obj->activeInHierarchy_) break;
    if (GameObject* g = activationKids_[i].get(); g && g->parent_ == obj) UpdateActive(g, true);
  }
  activationKids_.resize(first);
}

void World::Deactivate(GameObject* obj) {
  // Cleared before any handler runs, so OnDisable already sees the object as inactive and
  // StartRoutine refuses new routines for it.
  obj->activeInHierarchy_ = false;
  StopRoutinesOfObject(obj);
  for (size_t i = 0; i < obj->components_.size(); ++i) DisableComponent(obj->components_[i].get());
  const size_t first = activationKids_.size();
  activationKids_.insert(activationKids_.end(), obj->children_.begin(), obj->children_.end());
  const size_t last = activationKids_.size();
  for (size_t i = first; i < last; ++i)
    if (GameObject* g = activationKids_[i].get(); g && g->parent_ == obj) UpdateActive(g, false);
  activationKids_.resize(first);
}

void World::AwakeComponent(Component* c) {
  if (c->awoken_ || c->destroyed_) return;
  // Set before the call, so that an Awake which activates its own object again does not run a
  // second time.
  c->awoken_ = true;
  c->Awake();
}

void World::EnableComponent(Component* c) {
  // inUpdateList_ doubles as the record that OnEnable has been called and OnDisable has not, which
  // keeps the two paired.
  if (!c->enabled_ || c->inUpdateList_ || c->destroyed_ || !c->owner_->activeInHierarchy_) return;
  if (!c->awoken_) AwakeComponent(c);
  // Listed before OnEnable runs, so a handler that disables its own component finds it in the list
  // and gets its OnDisable. The pending start queued below is then dropped by RunStarts.
  AddToUpdateList(c);
  c->OnEnable();
  if (!c->started_) pendingStart_.emplace_back(c);
}

void World::DisableComponent(Component* c) {
  if (!c->inUpdateList_) return;
  RemoveFromUpdateList(c);
  c->OnDisable();
}

void World::AddToUpdateList(Component* c) {
  c->inUpdateList_ = true;
  c->updateIndex_ = updateList_.size();
  updateList_.push_back(c);
}

void World::RemoveFromUpdateList(Component* c) {
  c->inUpdateList_ = false;
  if (c->updateIndex_ < updateList_.size() && updateList_[c->updateIndex_] == c) {
    // The slot is nulled, not erased, because a loop in Frame or RunFixedSteps may be at some
    // index of this list right now.
    updateList_[c->updateIndex_] = nullptr;
    updateListHasGaps_ = true;
  }
}

void World::CompactUpdateList() {
  if (!updateListHasGaps_) return;
  size_t w = 0;
  // Slides live entries down in order and renumbers them: A, null, C becomes A at 0 and C at 1,
  // with size 2. Call order is kept, and updateIndex_ must follow or a later removal would miss
  // its slot.
  for (size_t r = 0; r < updateList_.size(); ++r) {
    if (Component* c = updateList_[r]) {
      c->updateIndex_ = w;
      updateList_[w++] = c;
    }
  }
  updateList_.resize(w);
  updateListHasGaps_ = false;
}

void World::Destroy(GameObject* obj, float delay) {
  if (!obj) return;
  if (delay > 0.0f) {
    // The due time is in game seconds. The object is not marked as pending yet, so an immediate
    // Destroy before then still works.
    timedDestroy_.push_back({Ref<GameObject>(obj), time_.time + delay});
    return;
  }
  if (obj->pendingDestroy_) return;
  // The object stays active and usable until RunDeferredDestroys at the end of the frame; the flag
  // only keeps it from being queued twice.
  obj->pendingDestroy_ = true;
  pendingDestroy_.emplace_back(obj);
}

void World::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  c->destroyed_ = true;
  // Unlike a whole object, a component is disabled at once and gets no further updates, though its
  // memory stays until the end of the frame.
  DisableComponent(c);
  pendingComponentDestroy_.push_back(c);
}

void World::DestroyImmediate(GameObject* obj) {
  if (obj) DestroyNow(obj);
}

void World::RunDeferredDestroys() {
  if (!timedDestroy_.empty()) {
    for (auto& t : timedDestroy_)
      if (GameObject* g = t.target.get(); g && time_.time >= t.due) Destroy(g);
    // Due targets were queued just above and go in the loop below, in this same call. This drops
    // their timers along with those whose target is already gone.
    timedDestroy_.erase(std::remove_if(timedDestroy_.begin(), timedDestroy_.end(),
                                       [&](const TimedDestroy& t) { return !t.target || time_.time >= t.due; }),
                        timedDestroy_.end());
  }
  // OnDestroy handlers may destroy more: loop until quiet.
  while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    // Swapped into a local list so that handlers can queue more without disturbing this loop. If a
    // parent and its child are both queued, destroying the parent first leaves the child's Ref
    // null.
    std::vector<Ref<GameObject>> objs;
    objs.swap(pendingDestroy_);
    for (auto& r : objs)
      if (GameObject* g = r.get()) DestroyNow(g);
    std::vector<Component*> comps;
    comps.swap(pendingComponentDestroy_);
    for (Component* c : comps) DestroyComponentNow(c);
  }
}

void World::DestroyComponentNow(Component* c) {
  GameObject* g = c->owner_;
  if (!g) return;
  auto it = std::find_if(g->components_.begin(), g->components_.end(), [c](auto& p) { return p.get() == c; });
  if (it == g->components_.end()) return;
  StopRoutinesOf(c);
  c->destroyed_ = true;
  DisableComponent(c);
  // A component that was never awoken gets no OnDestroy either.
  if (c->awoken_) c->OnDestroy();
  // OnDestroy may have added components: find it again.
  it = std::find_if(g->components_.begin(), g->components_.end(), [c](auto& p) { return p.get() == c; });
  if (it != g->components_.end()) g->components_.erase(it);
}

void World::DestroyNow(GameObject* obj) {
  Ref<GameObject> self(obj);
  obj->pendingDestroy_ = true;
  if (obj->activeInHierarchy_) Deactivate(obj);
  // Children go completely, with their own OnDestroy, before this object's components get theirs.
  // A copy of Refs is walked because each destroyed child removes itself from children_.
  std::vector<Ref<GameObject>> kids(obj->children_.rbegin(), obj->children_.rend());  // last child first
  for (auto& k : kids)
    if (GameObject* g = k.get()) DestroyNow(g);
  if (!self) return;
  for (auto& c : obj->components_) {
    if (c->destroyed_ && !c->awoken_) continue;
    bool wasAwake = c->awoken_ && !c->destroyed_;
    c->destroyed_ = true;
    if (wasAwake) c->OnDestroy();
  }
  StopRoutinesOfObject(obj);
  Detach(obj);
  size_t idx = obj->worldIndex_;
  if (idx < objects_.size() && objects_[idx].get() == obj) {
    // Swap-remove: with 5 objects and idx 1, the object at 4 moves to 1, takes worldIndex_ 1, and
    // the table shrinks to 4. The doomed object is held aside, so its destructor runs when the
    // table is consistent again.
    std::unique_ptr<GameObject> doomed = std::move(objects_[idx]);
    if (idx + 1 != objects_.size()) {
      objects_[idx] = std::move(objects_.back());
      objects_[idx]->worldIndex_ = idx;
    }
    objects_.pop_back();
    doomed.reset();
  }
}

void World::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  while (obj->parent_) obj = obj->parent_;
  // The whole tree is marked, starting from the topmost ancestor, since DestroyScene looks only at
  // the scene of each root.
  std::vector<GameObject*> stack{obj};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->scene_ = 0;
    for (GameObject* c : g->children_) stack.push_back(c);
  }
}

void World::DestroyScene(int sceneHandle) {
  std::vector<Ref<GameObject>> doomed;
  // Collected before anything is destroyed, because each DestroyNow changes roots_, and its
  // handlers may destroy other roots in the list.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)  // last root first: linear removal
    if ((*it)->scene_ == sceneHandle) doomed.emplace_back(*it);
  for (auto& d : doomed)
    if (GameObject* g = d.get()) DestroyNow(g);
  // Prototypes that belong to the scene (scene-local templates) go too.
  std::vector<Ref<GameObject>> protos;
  for (auto& o : objects_)
    if (o->isPrototype() && o->protoScene_ == sceneHandle && !o->parent_) protos.emplace_back(o.get());
  for (auto& p : protos)
    if (GameObject* g = p.get()) DestroyNow(g);
}

void World::CallApplicationQuit() {
  // The size is read on every pass, so components enabled by a quit handler are notified too.
  for (size_t i = 0; i < updateList_.size(); ++i)
    if (Component* c = updateList_[i]) c->OnApplicationQuit();
  for (EngineSystem* s : systems_) s->ApplicationQuit();
}

void World::CallApplicationPause(bool paused) {
  for (size_t i = 0; i < updateList_.size(); ++i)
    if (Component* c = updateList_[i]) c->OnApplicationPause(paused);
  for (EngineSystem* s : systems_) s->ApplicationPause(paused);
}

GameObject* World::FindImpl(std::string_view path, bool includeInactive) const {
  if (path.empty()) return nullptr;
  // The leading slash is dropped before the split, so "/Menu" behaves like "Menu" and matches at
  // any depth. Only a slash further in ties the search to a root.
  if (path.front() == '/') path.remove_prefix(1);
  size_t slash = path.find('/');
  if (slash != std::string_view::npos) {
    // "UI/Panel/Button" tries each root named UI in turn with the relative path "Panel/Button", so
    // several roots may share a name.
    std::string_view rootName = path.substr(0, slash);
    for (GameObject* r : roots_) {
      if (r->name_ != rootName) continue;
      GameObject* g = r->FindChild(path.substr(slash + 1));
      if (g && (includeInactive || g->activeInHierarchy_)) return g;
    }
    return nullptr;
  }
  // Depth first, parents before children, in order (no allocation: it runs per frame).
  struct Search {
    std::string_view name;
    bool includeInactive;
    GameObject* In(GameObject* g) const {
      // An inactive object has no active descendants, so the whole branch can be skipped.
      if (!includeInactive && !g->activeInHierarchy_) return nullptr;
      if (g->name_ == name) return g;
      for (GameObject* c : g->children_)
        if (GameObject* hit = In(c)) return hit;
      return nullptr;
    }
  };
  const Search search{path, includeInactive};
  for (GameObject* r : roots_)
    if (GameObject* hit = search.In(r)) return hit;
  return nullptr;
}

GameObject* World::Find(std::string_view p) const { return FindImpl(p, false); }
GameObject* World::FindIncludingInactive(std::string_view p) const { return FindImpl(p, true); }

// Searches in table order, which is not hierarchy order and changes when DestroyNow moves the last
// object into a gap. With several matches, do not rely on which one comes back.
GameObject* World::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------- routines

namespace {
// Frees a routine and the nested routines it is waiting on, outermost first. A finished routine
// stays suspended at its end, so it needs this call as well.
void DestroyChain(Routine::Handle h) {
  while (h) {
    Routine::Handle next = h.promise().kind == Routine::WaitKind::Child ? h.promise().child : Routine::Handle{};
    h.destroy();
    h = next;
  }
}
}  // namespace

void World::ArmWait(Routine::Handle h) {
  auto& p = h.promise();
  switch (p.kind) {
    case Routine::WaitKind::GameTime:
      p.until = time_.time + p.seconds;
      break;
    case Routine::WaitKind::RealTime:
      // Counts capped unscaled time, so a long stall advances this wait by at most kMaxDeltaTime.
      p.until = time_.unscaledTime + p.seconds;
      break;
    case Routine::WaitKind::Frame:
      // Ready needs a strictly greater frame number. A NextFrame reached in Update of frame 10
      // stores 10, fails the check in RunRoutines of that same frame, and resumes in frame 11.
      p.until = static_cast<double>(time_.frameCount);
      break;
    default:
      break;
  }
}

bool World::Ready(Routine::Handle h) const {
  auto& p = h.promise();
  switch (p.kind) {
    case Routine::WaitKind::None:
      return true;
    case Routine::WaitKind::Frame:
      return static_cast<double>(time_.frameCount) > p.until;
    case Routine::WaitKind::GameTime:
      // The small tolerance keeps rounding in the summed time from delaying a wait by a whole
      // frame.
      return time_.time + 1e-9 >= p.until;
    case Routine::WaitKind::RealTime:
      return time_.unscaledTime + 1e-9 >= p.until;
    case Routine::WaitKind::Condition:
      // An empty function counts as true, so such a wait ends at the next check.
      return !p.condition || p.condition();
    case Routine::WaitKind::Child:
      return false;
  }
  return true;
}

bool World::Step(Routine::Handle root) {
  constexpr int kMaxDepth = 32;
  Routine::Handle chain[kMaxDepth];
  int n = 0;
  // Follows the child links from the root to the innermost routine, the only one that can be
  // resumed; the others wait for it. The chain is kept so that finished children can hand control
  // back.
  chain[n++] = root;
  while (chain[n - 1].promise().kind == Routine::WaitKind::Child && n < kMaxDepth) {
    chain[n] = chain[n - 1].promise().child;
    ++n;
  }
  Routine::Handle h = chain[n - 1];
  if (!Ready(h)) return false;
  for (;;) {
    h.promise().kind = Routine::WaitKind::None;
    // Releases whatever the condition captured before the routine runs on.
    h.promise().condition = nullptr;
    h.resume();
    if (!h.done()) {
      if (h.promise().kind == Routine::WaitKind::Child) {
        // The root and 31 nested routines fit. One more, or an awaited empty Routine, is logged
        // and dropped, and the awaiting routine goes on in the next frame as if it had awaited
        // NextFrame.
        if (n >= kMaxDepth || !h.promise().child) {
          LogError("routines nested too deeply; the inner routine is dropped");
          DestroyChain(h.promise().child);
          h.promise().child = {};
          h.promise().kind = Routine::WaitKind::Frame;
          ArmWait(h);
          return false;
        }
        h = h.promise().child;
        chain[n++] = h;
        continue;  // the child's first segment runs now
      }
      ArmWait(h);
      return false;
    }
    // A finished root is left for the caller to destroy, while finished children are destroyed
    // here. Their parent resumes in this same call, so returning from a nested routine costs no
    // frame.
    if (n == 1) return true;
    --n;
    Routine::Handle parent = chain[n - 1];
    h.destroy();
    parent.promise().child = {};
    h = parent;
  }
}

uint64_t World::StartRoutine(Component* owner, Routine routine) {
  if (!routine) return 0;
  if (!owner || !owner->owner_ || !owner->owner_->activeInHierarchy_) {
    LogWarning("routine not started: '", owner && owner->owner_ ? owner->owner_->name_ : std::string("?"),
               "' is inactive");
    // The routine has not run at all: it starts suspended, and its frame is freed when the
    // parameter goes out of scope. 0 is never a valid id.
    return 0;
  }
  uint64_t id = nextRoutineId_++;
  // Release hands the frame to the routines_ entry; without it, the parameter's destructor would
  // free a frame that is still listed.
  Routine::Handle h = routine.Release();
  routines_.push_back({id, Ref<Component>(owner), owner->owner_, h});
  bool finished = Step(h);
  auto it = std::find_if(routines_.begin(), routines_.end(), [id](const RunningRoutine& r) { return r.id == id; });
  if (it == routines_.end()) return id;  // stopped from inside its first segment: already cleaned
  if (finished || !it->root) {
    DestroyChain(h);
    routines_.erase(it);
  } else if (!owner->owner_ || !it->owner || !owner->owner_->activeInHierarchy_) {
    DestroyChain(h);
    routines_.erase(it);
  }
  return id;
}

void World::RunRoutines() {
  // The size is read on every pass, so routines started by another routine are visited in this
  // frame too. Their waits are already armed, so a NextFrame still holds until the next frame.
  for (size_t i = 0; i < routines_.size(); ++i) {
    RunningRoutine& r = routines_[i];
    if (!r.root) continue;
    Component* c = r.owner.get();
    if (!c || !c->owner_->activeInHierarchy_) {
      DestroyChain(r.root);
      routines_[i].root = {};
      continue;
    }
    uint64_t id = r.id;
    Routine::Handle h = r.root;
    running_ = id;
    bool finished = Step(h);
    running_ = 0;
    // The vector may have grown; find our entry by position (ids only grow at the end).
    RunningRoutine& again = routines_[i];
    if (again.id != id) continue;
    // A running routine cannot free its own frame, so a stop asked for from inside is carried out
    // here, once it has suspended.
    if (finished || again.stopRequested) {
      DestroyChain(again.root);
      again.root = {};
    }
  }
  // Finished entries only had their root cleared so far, which kept the indexes steady for the
  // loop.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RunningRoutine& r) { return !r.root; }),
                  routines_.end());
}

void World::StopRoutine(uint64_t id) {
  for (auto& r : routines_) {
    if (r.id != id || !r.root) continue;
    if (id == running_) {
      // Applies when a routine stops itself, directly or through code it calls. It runs on to its
      // next suspension, and RunRoutines then destroys it.
      r.stopRequested = true;
    } else {
      DestroyChain(r.root);
      r.root = {};
    }
  }
  CompactRoutinesIfIdle();
}

void World::StopRoutinesOf(const Component* owner) {
  for (auto& r : routines_) {
    if (!r.root || r.owner.get() != owner) continue;
    if (r.id == running_)
      r.stopRequested = true;
    else {
      DestroyChain(r.root);
      r.root = {};
    }
  }
  CompactRoutinesIfIdle();
}

void World::StopRoutinesOfObject(const GameObject* obj) {
  for (auto& r : routines_) {
    // Compares the stored object pointer, so the routines of all components on the object are
    // found in one pass.
    if (!r.root || r.ownerObject != obj) continue;
    if (r.id == running_)
      r.stopRequested = true;
    else {
      DestroyChain(r.root);
      r.root = {};
    }
  }
  CompactRoutinesIfIdle();
}

void World::CompactRoutinesIfIdle() {
  // While RunRoutines walks the list by index it compacts on its own.
  if (running_ != 0) return;
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RunningRoutine& r) { return !r.root; }),
                  routines_.end());
}

size_t World::routineCount() const {
  size_t n = 0;
  // A routine that has been asked to stop no longer counts, even while its frame still exists.
  for (auto& r : routines_) n += (r.root && !r.stopRequested) ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- delayed calls

void World::AddInvoke(Component* owner, std::string_view name, std::function<void()> fn, float delay, float rate) {
  if (!fn) return;
  // Negative delays count as 0. A call added in Update with delay 0 still runs in this frame,
  // because RunInvokes comes later.
  invokes_.push_back({nextInvokeId_++, Ref<Component>(owner), std::string(name), std::move(fn),
                      time_.time + std::max(0.0f, delay), rate, false});
}

// Entries are only marked, because a delayed call may cancel others while RunInvokes is walking
// the list by index.
void World::CancelInvokes(const Component* owner, std::string_view name, bool all) {
  for (auto& d : invokes_)
    if (d.owner.get() == owner && (all || d.name == name)) d.cancelled = true;
}

bool World::HasInvoke(const Component* owner, std::string_view name) const {
  // An empty name matches any pending call of the owner.
  for (auto& d : invokes_)
    if (!d.cancelled && d.owner.get() == owner && (name.empty() || d.name == name)) return true;
  return false;
}

void World::RunInvokes() {
  if (invokes_.empty()) return;
  // Calls added while running wait for the next frame at the earliest.
  size_t n = invokes_.size();
  for (size_t i = 0; i < n; ++i) {
    if (invokes_[i].cancelled || !invokes_[i].owner) {
      invokes_[i].cancelled = true;
      continue;
    }
    if (time_.time + 1e-9 < invokes_[i].due) continue;
    std::function<void()> fn = invokes_[i].fn;  // the list may grow while it runs
    // The entry is updated before the call, so a one-shot no longer shows up as pending inside its
    // own function. Repeats run at most once per frame and catch up: due at 1.0 with rate 0.1 and
    // time 1.25, it runs now, is next due at 1.1, and runs again next frame.
    if (invokes_[i].rate > 0.0f)
      invokes_[i].due += invokes_[i].rate;
    else
      invokes_[i].cancelled = true;
    fn();
  }
  invokes_.erase(
      std::remove_if(invokes_.begin(), invokes_.end(), [](const DelayedCall& d) { return d.cancelled || !d.owner; }),
      invokes_.end());
}

}  // namespace engine
