#include "toys/fish_pond/GameManager.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"

namespace FishPond {

ENGINE_REGISTER_COMPONENT(GameManager);

engine::Ref<GameManager> GameManager::instance_;

void GameManager::Visit(engine::FieldVisitor& v) {
  v.Field("_minX", _minX);
  v.Field("_maxX", _maxX);
  v.Field("_minY", _minY);
  v.Field("_maxY", _maxY);
  v.Field("_speed", _speed);
}

void GameManager::Awake() {
  instance_ = this;
  if (_minX > _maxX) std::swap(_minX, _maxX);
  if (_minY > _maxY) std::swap(_minY, _maxY);
  // Fish pick targets more than 5 units from the last one: a rectangle with a shorter
  // diagonal has none for some points and the search would never end.
  const float w = _maxX - _minX, h = _maxY - _minY;
  if (!(std::hypot(w, h) > 10.0f)) {
    engine::LogError("FishPond::GameManager '", gameObject()->Path(), "': the target rectangle ", w, " x ", h,
                     " has a diagonal of 10 or less; widened to 6 x 10 about its centre");
    const float cx = std::isfinite(_minX + _maxX) ? 0.5f * (_minX + _maxX) : 0.0f;
    const float cy = std::isfinite(_minY + _maxY) ? 0.5f * (_minY + _maxY) : 0.0f;
    _minX = cx - 3.0f, _maxX = cx + 3.0f, _minY = cy - 5.0f, _maxY = cy + 5.0f;
  }
  if (!(_speed >= 0.0f) || !std::isfinite(_speed)) {
    engine::LogError("FishPond::GameManager '", gameObject()->Path(), "': _speed ", _speed,
                     " is not a speed; 1 unit a second is used");
    _speed = 1.0f;
  }
}

void GameManager::OnDestroy() {
  if (instance_.get() == this) instance_.Reset();
}

}  // namespace FishPond
