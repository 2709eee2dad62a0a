/*
 * Fills the heap by random draws and empties it again once shreddedCount reaches the length of
 * paperShreds. The count moves together with what is visible: it rises only when a hidden shred is
 * shown, and hiding them all zeroes it. Awake claims the shared instance through which the heap is
 * reached, and OnDestroy gives it up.
 */
#include "toys/paper_shredder/ShreddedPieceHandler.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "toys/paper_shredder/ShreddedController.h"

ENGINE_REGISTER_COMPONENT(ShreddedPieceHandler);

engine::Ref<ShreddedPieceHandler> ShreddedPieceHandler::instance;

namespace {
ShreddedController* ControllerOf(const engine::Ref<engine::GameObject>& ref) {
  engine::GameObject* shred = ref.get();
  return shred ? shred->GetComponent<ShreddedController>() : nullptr;
}
}  // namespace

void ShreddedPieceHandler::Visit(engine::FieldVisitor& v) { v.Field("paperShreds", paperShreds); }

void ShreddedPieceHandler::Awake() {
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
}

void ShreddedPieceHandler::Start() {
  if (paperShreds.empty())
    engine::LogWarning("ShreddedPieceHandler '", gameObject()->Path(),
                       "': field 'paperShreds' is empty; no shreds show");
  for (size_t i = 0; i < paperShreds.size(); ++i)
    if (paperShreds[i] && !ControllerOf(paperShreds[i]))
      engine::LogWarning("ShreddedPieceHandler '", gameObject()->Path(), "': field 'paperShreds' entry ", i,
                         " has no ShreddedController; it never shows");
}

void ShreddedPieceHandler::OnDestroy() {
  // A duplicate destroyed by Awake also comes through here and must not clear the reference to the
  // first heap.
  if (instance.get() == this) instance.Reset();
}

int ShreddedPieceHandler::ShownCount() const {
  int n = 0;
  for (const auto& ref : paperShreds)
    if (ShreddedController* c = ControllerOf(ref); c && c->shown()) ++n;
  return n;
}

void ShreddedPieceHandler::EnablePiece() {
  const int n = static_cast<int>(paperShreds.size());
  if (n == 0) return;
  const int index = world().random().Range(0, n);
  ShreddedController* shred = ControllerOf(paperShreds[static_cast<size_t>(index)]);
  // Drawing a visible shred changes nothing, so the last gaps fill slowly: with 9 of 10 showing,
  // one call in ten succeeds on average.
  if (shred && !shred->shown()) {
    shred->Show();
    ++shreddedCount;
  }
  if (shreddedCount >= n) DisablePiece();
}

void ShreddedPieceHandler::DisablePiece() {
  for (auto& ref : paperShreds)
    if (ShreddedController* c = ControllerOf(ref)) c->Hide();
  shreddedCount = 0;
}
