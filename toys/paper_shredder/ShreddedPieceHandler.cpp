#include "toys/paper_shredder/ShreddedPieceHandler.h"

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

ENGINE_REGISTER_COMPONENT(ShreddedPieceHandler);

engine::Ref<ShreddedPieceHandler> ShreddedPieceHandler::instance;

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
}

void ShreddedPieceHandler::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void ShreddedPieceHandler::EnablePiece() {
  const int n = static_cast<int>(paperShreds.size());
  if (n == 0) return;
  const int index = world().random().Range(0, n);
  engine::GameObject* shred = paperShreds[static_cast<size_t>(index)].get();
  if (shred && !shred->activeSelf()) {
    shred->SetActive(true);
    ++shreddedCount;
  }
  if (shreddedCount >= n) DisablePiece();
}

void ShreddedPieceHandler::DisablePiece() {
  for (auto& ref : paperShreds)
    if (engine::GameObject* shred = ref.get()) shred->SetActive(false);
  shreddedCount = 0;
}
