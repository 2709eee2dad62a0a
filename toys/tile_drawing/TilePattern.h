// TilePattern: shows the tile canvas's picture repeated `repeats` times each way on this
// object's quad (the grid-size patterns and the finished-tiles view). The material is
// this renderer's own copy with the canvas texture and its tiling.
#pragma once
#include "engine/core/Object.h"

class TilePattern : public engine::Component {
  ENGINE_COMPONENT(TilePattern)

 public:
  int repeats = 2;

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;

 private:
  void Bind();
  bool bound_ = false;
};
