/*
 * Turns ball bursts into paint on the wall and switches the picture underneath. A burst enters
 * through MakeSplash, which gets an object from NextSplatObject, gives it the ball's colour and
 * hands it to the WallPaint layer found in Awake. The wall's child list is the shared state: index
 * 0 is the canvas, and the splats after it run from oldest to newest. A reset moves those splats
 * to the spare list, which NextSplatObject empties before it creates anything. Changing the
 * picture goes through the same reset first.
 */
#include "toys/paint_ball/SplatHandler.h"

#include <algorithm>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Renderers.h"
#include "engine/ui/Button.h"
#include "shell/ButtonClickScript.h"
#include "shell/GameManager.h"
#include "toys/paint_ball/WallPaint.h"

namespace PaintBall {

ENGINE_REGISTER_COMPONENT(SplatHandler);

engine::Ref<SplatHandler> SplatHandler::instance;

void SplatHandler::Visit(engine::FieldVisitor& v) {
  v.Field("Sphere", Sphere);
  v.Field("splash", splash);
  v.Field("randomColorsArray", randomColorsArray);
  v.Field("selectedColor", selectedColor);
  v.Field("wallToBePainted", wallToBePainted);
  v.Field("canvasOptions", canvasOptions);
  v.Field("toggleBtns", toggleBtns);
}

void SplatHandler::Dump(engine::DumpSink& sink) const {
  sink.Set("splashOrder", static_cast<double>(splashOrder));
  sink.Set("canvasIndex", static_cast<double>(_CanvasIndex));
  sink.Set("splats", static_cast<double>(splatCount()));
}

void SplatHandler::Awake() {
  // A later copy leaves before it makes a holder or looks up the paint layer, so the first
  // handler's setup is untouched.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  engine::GameObject* holder = world().CreateObject("SpareSplats", gameObject());
  holder->SetActive(false);
  spareHolder_ = holder;
  // ResetPaintOnWall caps the list at this same number, so storing spares never makes it grow.
  spare_.reserve(kMaxSplatObjects);
  const std::string path = gameObject()->Path();
  if (splash.empty()) engine::LogError("SplatHandler '", path, "': field 'splash' is empty; bursts leave no splat");
  if (randomColorsArray.empty())
    engine::LogError("SplatHandler '", path, "': field 'randomColorsArray' is empty; balls keep their colour");
  if (canvasOptions.empty())
    engine::LogError("SplatHandler '", path, "': field 'canvasOptions' is empty; the wall keeps its picture");
  if (toggleBtns.size() < 2)
    engine::LogWarning("SplatHandler '", path, "': field 'toggleBtns' needs the next and previous canvas buttons");
  engine::GameObject* wall = wallToBePainted.get();
  if (!wall || wall->children().empty()) {
    engine::LogError("SplatHandler '", path, "': field 'wallToBePainted' needs a wall whose child 0 is the canvas");
  } else {
    paint_ = wall->children().front()->GetComponentInChildren<WallPaint>(true);
    if (!paint_)
      engine::LogWarning("SplatHandler '", path, "': the canvas has no WallPaint layer; splats are drawn one by one");
  }
}

void SplatHandler::Start() {
  // The listener keeps a Ref and checks it on each click, because OnDestroy does not take the
  // listener back.
  ButtonClickScript::SetOnResetButtonClick([self = engine::Ref<SplatHandler>(this)] {
    if (SplatHandler* h = self.get()) h->ResetPaintOnWall();
  });
  const char* arguments[2] = {"Right", "Left"};
  for (size_t i = 0; i < toggleBtns.size() && i < 2; ++i) {
    engine::ui::Button* button = toggleBtns[i].get();
    if (!button) continue;
    button->onClick.AddListener([self = engine::Ref<SplatHandler>(this), arg = std::string(arguments[i])] {
      if (SplatHandler* h = self.get()) {
        if (GameManager* gm = GameManager::instance.get()) gm->PlayClickSound();
        h->ChangeCanvas(arg);
      }
    });
  }
  // The buttons start as the index allows: no previous picture at 0, no next one when
  // there is only one picture.
  const int last = static_cast<int>(canvasOptions.size()) - 1;
  if (toggleBtns.size() > 1 && toggleBtns[1]) toggleBtns[1]->SetInteractable(_CanvasIndex > 0);
  // With three pictures last is 2, so next is enabled at index 0; with no pictures last is -1 and
  // next is disabled.
  if (!toggleBtns.empty() && toggleBtns[0]) toggleBtns[0]->SetInteractable(_CanvasIndex < last);
}

void SplatHandler::OnDestroy() {
  // Only the owner lets go of the claim; a rejected copy being destroyed must not clear the first
  // handler's.
  if (instance.get() == this) instance.Reset();
}

WallPaint* SplatHandler::Paint() const { return paint_.get(); }

engine::Color SplatHandler::RandomColor(const engine::Color& fallback) {
  if (randomColorsArray.empty()) return fallback;
  // The upper bound has to be exclusive: five colours give indices 0 to 4.
  return randomColorsArray[static_cast<size_t>(world().random().Range(0, static_cast<int>(randomColorsArray.size())))];
}

int SplatHandler::splatCount() const {
  const engine::GameObject* wall = wallToBePainted.get();
  if (!wall) return 0;
  int n = 0;
  const auto& kids = wall->children();
  // Objects already marked for destruction can still be in the child list, so they are left out of
  // the count that decides whether the wall is full.
  for (size_t i = 1; i < kids.size(); ++i) n += kids[i]->isPendingDestroy() ? 0 : 1;
  return n;
}

// Runs while the burst ball still wears its thrown colour: ThrowBall calls this before it hides
// the ball and recolours it a second later. pos is a world position.
void SplatHandler::MakeSplash(engine::Vec3 pos) {
  engine::GameObject* wall = wallToBePainted.get();
  if (splash.empty() || !wall) return;
  engine::Random& rnd = world().random();
  engine::GameObject* original = splash[static_cast<size_t>(rnd.Range(0, static_cast<int>(splash.size())))].get();
  if (!original) {
    engine::LogWarning("SplatHandler: a splat template is missing; the burst leaves no splat");
    return;
  }
  engine::GameObject* copy = NextSplatObject(original, pos);
  if (!copy) return;
  // Every splat lands at its own turn about the wall's normal, so a full wall does not
  // repeat itself.
  copy->transform().SetRotation(engine::AngleAxis(rnd.Range(0.0f, 360.0f), wall->transform().forward()));
  engine::SpriteRenderer* sr = copy->GetComponent<engine::SpriteRenderer>();
  if (sr) {
    // White stands in when the ball, its renderer or its material is missing.
    engine::Color colour(1.0f);
    if (engine::GameObject* ball = Sphere.get())
      if (engine::MeshRenderer* mr = ball->GetComponent<engine::MeshRenderer>())
        if (const engine::MaterialPtr& m = mr->drawMaterial()) colour = m->GetColor("_BaseColor");
    sr->color = colour;
  }
  if (copy->parent() != wall) copy->SetParent(wall, true);
  ++splashOrder;
  if (sr) {
    sr->sortingOrder = splashOrder;
    // Bake comes last because it reads the splat's final transform, sprite and colour. When it
    // succeeds it disables the renderer; when it fails the splat stays visible and is drawn by its
    // sortingOrder.
    if (WallPaint* paint = Paint()) paint->Bake(*sr);
  }
}

engine::GameObject* SplatHandler::NextSplatObject(engine::GameObject* original, const engine::Vec3& pos) {
  engine::GameObject* wall = wallToBePainted.get();
  engine::GameObject* copy = nullptr;
  // A spare may have been destroyed while it waited; its Ref then gives null and the next one is
  // tried.
  while (!copy && !spare_.empty()) {
    copy = spare_.back().get();
    spare_.pop_back();
  }
  if (!copy && wall && splatCount() >= kMaxSplatObjects) {
    // The oldest record on a full wall becomes the newest; its paint stays where it is.
    const auto& kids = wall->children();
    for (size_t i = 1; i < kids.size() && !copy; ++i)
      if (!kids[i]->isPendingDestroy()) copy = kids[i];
    // Moving it to the end keeps the children in age order. With 256 splats, child 1 becomes child
    // 256 and the next burst takes the one that followed it.
    if (copy) copy->transform().SetAsLastSibling();
  }
  // A fresh copy is not yet under the wall; MakeSplash attaches it.
  if (!copy) return world().Instantiate(original, pos, engine::QuatIdentity());
  // A reused record takes the drawn template's picture and size.
  engine::SpriteRenderer* from = original->GetComponent<engine::SpriteRenderer>();
  engine::SpriteRenderer* to = copy->GetComponent<engine::SpriteRenderer>();
  if (from && to) {
    to->SetSprite(from->spriteShared());
    // Bake switched this renderer off when the record was last painted, so it must be on again in
    // case the next Bake fails.
    to->SetEnabled(true);
  }
  // Parent first: the scale set next is relative to the parent.
  if (copy->parent() != wall) copy->SetParent(wall, true);
  copy->transform().SetLocalScale(original->transform().localScale());
  copy->transform().SetPositionAndRotation(pos, engine::QuatIdentity());
  return copy;
}

void SplatHandler::ResetPaintOnWall() {
  if (engine::GameObject* wall = wallToBePainted.get()) {
    const auto& kids = wall->children();
    engine::GameObject* holder = spareHolder_.get();
    // Walks backwards because SetParent shrinks the list being read. With four children i takes 3,
    // 2 and 1, and the canvas at 0 stays.
    for (size_t i = kids.size(); i-- > 1;) {
      engine::GameObject* splat = kids[i];
      if (splat->isPendingDestroy()) continue;
      // Kept for the next splats while there is room; beyond that, destroyed.
      if (holder && static_cast<int>(spare_.size()) < kMaxSplatObjects) {
        splat->SetParent(holder, false);
        spare_.emplace_back(splat);
      } else {
        world().Destroy(splat);
      }
    }
  }
  if (WallPaint* paint = Paint()) paint->Clear();
}

void SplatHandler::ChangeCanvas(const std::string& btnClicked) {
  ResetPaintOnWall();
  engine::ui::Button* next = !toggleBtns.empty() ? toggleBtns[0].get() : nullptr;
  engine::ui::Button* previous = toggleBtns.size() > 1 ? toggleBtns[1].get() : nullptr;
  const int count = static_cast<int>(canvasOptions.size());
  if (btnClicked == "Right") {
    ++_CanvasIndex;
    if (previous) previous->SetInteractable(true);
    // The new index is compared before clamping: of three pictures, going from 1 to 2 reaches
    // count - 1 and disables next.
    if (next && _CanvasIndex >= count - 1) next->SetInteractable(false);
  } else if (btnClicked == "Left") {
    --_CanvasIndex;
    if (next) next->SetInteractable(true);
    if (previous && _CanvasIndex <= 0) previous->SetInteractable(false);
  } else {
    return;
  }
  // With no pictures the upper limit would be -1, below the lower one, which std::clamp does not
  // allow.
  if (count == 0) {
    _CanvasIndex = 0;
    return;
  }
  // The buttons' states hold the index in range; a tap that slips past them (a missing
  // button, a scripted call) stops at the ends instead of reading past the list.
  _CanvasIndex = std::clamp(_CanvasIndex, 0, count - 1);
  ShowCanvas();
}

// Relies on the caller for a non-empty canvasOptions and an index within it; ChangeCanvas ensures
// both.
void SplatHandler::ShowCanvas() {
  engine::GameObject* wall = wallToBePainted.get();
  if (!wall || wall->children().empty()) return;
  engine::SpriteRenderer* canvas = wall->children().front()->GetComponent<engine::SpriteRenderer>();
  if (!canvas) return;
  canvas->SetSprite(canvasOptions[static_cast<size_t>(_CanvasIndex)].id);
  // The paint layer follows the picture's size.
  if (WallPaint* paint = Paint()) paint->Clear();
}

}  // namespace PaintBall
