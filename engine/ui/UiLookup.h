// Fast component lookups for the UI's per-frame passes: a type-name comparison instead
// of a dynamic_cast per component.
#pragma once
#include "engine/core/Object.h"

namespace engine::ui {

class RectTransform;

template <class T>
T* FindByTypeName(const GameObject* obj) {
  for (const auto& c : obj->components())
    if (c->TypeName() == T::kTypeName) return static_cast<T*>(c.get());
  return nullptr;
}

RectTransform* FindRect(const GameObject* obj);

}  // namespace engine::ui
