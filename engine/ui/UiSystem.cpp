/*
 * Drives the UI through each frame with one recursive walk that lays out rectangles, records hit
 * targets in drawing order and, when given a batch, draws. Input handling and drawing each start
 * with a fresh walk, and Raycast searches the recorded targets backwards. The hitsCurrent_ flag
 * tells whether that list still matches the hierarchy; it is dropped after events, drawing and
 * scene changes, so a later Raycast lays out again first.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Systems.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiLookup.h"

namespace engine::ui {

RectTransform* FindRect(const GameObject* obj) { return FindByTypeName<RectTransform>(obj); }

namespace {

const SystemRegistrar kRegistrar{"ui", 50, [](World& w, const AppConfig&) -> std::unique_ptr<EngineSystem> {
                                   return std::make_unique<UiSystem>(w);
                                 }};

Vec4 Intersect(Vec4 a, Vec4 b) {
  if (a.z < 0.0f) return b;
  if (b.z < 0.0f) return a;
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
  return Vec4(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

bool InClip(Vec4 clip, Vec2 p) {
  return clip.z < 0.0f || (p.x >= clip.x && p.y >= clip.y && p.x <= clip.x + clip.z && p.y <= clip.y + clip.w);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world), events_(*this) {
  // The query captures this, so the destructor has to remove it from the input object, which
  // belongs to the world.
  world_.input().SetPointerOverUIQuery([this](int id) { return events_.IsPointerOverUI(id); });
  // Canvases enabled before the system existed.
  for (Canvas* c : world_.FindObjectsOfType<Canvas>()) RegisterCanvas(c);
}

UiSystem::~UiSystem() { world_.input().SetPointerOverUIQuery(nullptr); }

UiSystem* UiSystem::Of(const World& world) { return world.GetSystem<UiSystem>(); }

void UiSystem::RegisterCanvas(Canvas* c) {
  // Registering twice is harmless; a duplicate entry would have the canvas walked and drawn twice.
  for (const Ref<Canvas>& r : registered_)
    if (r.get() == c) return;
  registered_.emplace_back(c);
}

void UiSystem::CollectCanvases() {
  // Destroyed canvases go first, because the loop below dereferences every remaining entry. The
  // sorted list holds raw pointers and is rebuilt before each walk.
  std::erase_if(registered_, [](const Ref<Canvas>& r) { return !r; });
  sorted_.clear();
  for (const Ref<Canvas>& r : registered_) {
    Canvas* c = r.get();
    if (c->isActiveAndEnabled() && c->isRootCanvas()) sorted_.push_back(c);
  }
  // Enable serials are unique, so this order is total (and std::sort does not allocate).
  std::sort(sorted_.begin(), sorted_.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->enableSerial() < b->enableSerial();
  });
}

void UiSystem::Walk(GameObject* obj, Vec2 parentSize, Vec2 parentMin, Vec4 clip, OverlayBatch* batch) {
  RectTransform* rt = FindRect(obj);
  if (!rt) return;  // not a UI object: nothing below it is laid out by the UI
  // A canvas root was already sized by FitToScreen, so the zero parent size passed for it is not
  // used for layout.
  if (!rt->isCanvasRoot()) rt->LayoutWithin(parentSize, parentMin);
  if (Graphic* g = rt->graphic(); g && g->isActiveAndEnabled()) {
    // Stored with the ancestors' clip, before this rectangle's own clip is added: a clipping
    // rectangle limits its children, not its own graphic.
    if (g->raycastTarget) hits_.push_back(HitEntry{Ref<Graphic>(g), clip});
    if (batch) { g->Submit(*batch, scratch_, 1.0f); }
  }
  bool clips = rt->clipsChildren();
  if (clips) {
    Rect s = rt->ScreenRect();
    clip = Intersect(clip, Vec4(s.x, s.y, s.width, s.height));
    if (batch) batch->PushClip(Vec4(s.x, s.y, s.width, s.height));
  }
  Vec2 size = rt->cachedSize();
  // Children are placed in coordinates whose origin is this pivot: size (200, 100) with pivot
  // (0.5, 0.5) gives a minimum corner of (-100, -50).
  Vec2 min = -rt->pivot() * size;
  for (GameObject* child : obj->children())
    if (child->activeInHierarchy()) Walk(child, size, min, clip, batch);
  // Must mirror the push above, or siblings walked later would inherit this clip.
  if (clips && batch) batch->PopClip();
}

void UiSystem::Layout() {
  CollectCanvases();
  const Screen& screen = world_.screen();
  hits_.clear();
  for (Canvas* c : sorted_) {
    c->FitToScreen(screen.width, screen.height);
    Walk(c->gameObject(), Vec2(0.0f), Vec2(0.0f), Vec4(0, 0, -1, -1), nullptr);
  }
  hitsCurrent_ = true;
}

void UiSystem::DrawInto(OverlayBatch& batch) {
  FontLibrary::Get().ReleaseRetired();
  CollectCanvases();
  const Screen& screen = world_.screen();
  hits_.clear();
  for (Canvas* c : sorted_) {
    c->FitToScreen(screen.width, screen.height);
    Walk(c->gameObject(), Vec2(0.0f), Vec2(0.0f), Vec4(0, 0, -1, -1), &batch);
  }
  hitsCurrent_ = true;
}

Graphic* UiSystem::Raycast(Vec2 p) {
  if (!hitsCurrent_) Layout();
  for (size_t i = hits_.size(); i-- > 0;) {
    const HitEntry& h = hits_[i];
    if (!InClip(h.clip, p)) continue;
    Graphic* g = h.graphic.get();
    // The state is checked again because a handler may have disabled or destroyed the graphic
    // since the walk recorded it.
    if (g && g->isActiveAndEnabled() && g->raycastTarget && g->rectTransform() &&
        g->rectTransform()->ContainsScreenPoint(p))
      return g;
  }
  return nullptr;
}

void UiSystem::TakeInput() {
  Layout();
  events_.Process(world_.input(), world_.screen().width, world_.screen().height);
  hitsCurrent_ = false;  // handlers may have changed the hierarchy
}

void UiSystem::LateFrame() {
  const Time& t = world_.time();
  tweens_.Advance(t.deltaTime, t.unscaledDeltaTime);
}

void UiSystem::Draw() {
  if (RenderSystem* rs = RenderSystem::Of(world_)) {
    DrawInto(rs->overlay());
  } else {
    // Without a renderer the layout still runs, so sizes and canvas order stay up to date.
    Layout();
  }
  hitsCurrent_ = false;  // the next frame's updates may change things before its hits
}

void UiSystem::AfterSceneChange() { hitsCurrent_ = false; }

bool UiSystem::ScreenRectOf(const GameObject& obj, Vec4& rect) const {
  RectTransform* rt = FindRect(&obj);
  if (!rt || !rt->canvas()) return false;
  Rect r = rt->ScreenRect();
  rect = Vec4(r.x, r.y, r.width, r.height);
  return true;
}

}  // namespace engine::ui
