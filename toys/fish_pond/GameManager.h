// FishPond::GameManager: the pond of the running scene. It holds the rectangle in which
// every fish picks its targets and the speed at which fish normally swim; each pond
// manager claims Instance on creation, so the last one created wins.
//
// Scene fields: _minX, _maxX, _minY, _maxY (fish local units), _speed (units a second).
// The rectangle's diagonal must exceed 10 units, or no target 5 units away exists; a
// smaller one is logged and widened about its centre.
#pragma once
#include "engine/core/Object.h"

namespace FishPond {

class GameManager : public engine::Component {
  ENGINE_COMPONENT(FishPond::GameManager)

 public:
  float MinX() const { return _minX; }
  float MaxX() const { return _maxX; }
  float MinY() const { return _minY; }
  float MaxY() const { return _maxY; }
  float Speed() const { return _speed; }
  static GameManager* Instance() { return instance_.get(); }

  void Visit(engine::FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  float _minX = -3.0f, _maxX = 3.0f;
  float _minY = -5.0f, _maxY = 5.0f;
  float _speed = 1.0f;

 private:
  static engine::Ref<GameManager> instance_;
};

}  // namespace FishPond
