// LineProperties: the stroke settings of the mandala (width, colour, the material every
// line and section line gets). The two vertex counts are handed to the line constructors
// and not applied; orderInLayer is not read (the creator's own is used).
#pragma once
#include "engine/core/Fields.h"
#include "engine/math/Math.h"

namespace Mandala {

struct LineProperties {
  float width = 0.03f;
  engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
  int cornerVertices = 2;
  int endCapVertices = 2;
  bool useWorldSpace = true;
  engine::MaterialAsset material;
  int orderInLayer = 0;

  void Visit(engine::FieldVisitor& v);
};

}  // namespace Mandala
