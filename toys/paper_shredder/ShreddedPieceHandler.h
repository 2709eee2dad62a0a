// ShreddedPieceHandler: the heap of paper shreds under the shredder, one per scene.
// EnablePiece (once a frame while a sheet is shredded) draws one shred at random and
// shows it if it was hidden; when every shred is showing, all hide and the heap starts
// again. DisablePiece hides them all (the reset). The shreds and their bodies are made
// once with the scene; showing and hiding only moves, wakes and parks them.
//
// Scene field: paperShreds (each with a ShreddedController; all hidden at start).
#pragma once
#include <vector>

#include "engine/core/Object.h"

class ShreddedPieceHandler : public engine::Component {
  ENGINE_COMPONENT(ShreddedPieceHandler)

 public:
  static engine::Ref<ShreddedPieceHandler> instance;

  std::vector<engine::Ref<engine::GameObject>> paperShreds;
  int shreddedCount = 0;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Shreds showing now (shreddedCount is the number shown since the heap was emptied).
  int ShownCount() const;
  void EnablePiece();
  void DisablePiece();
};
