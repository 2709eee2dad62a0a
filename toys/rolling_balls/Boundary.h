// CommonScripts::Boundary: the centre lines of the four walls, in world coordinates.
#pragma once
#include "engine/core/Fields.h"

namespace CommonScripts {

struct Boundary {
  float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;

  void Visit(engine::FieldVisitor& v) {
    v.Field("minX", minX);
    v.Field("maxX", maxX);
    v.Field("minZ", minZ);
    v.Field("maxZ", maxZ);
  }
};

}  // namespace CommonScripts
