/*
 * Hands the stroke settings to a field visitor, each under a name equal to the member it is bound
 * to.
 */
#include "toys/mandala/LineProperties.h"

namespace Mandala {

void LineProperties::Visit(engine::FieldVisitor& v) {
  v.Field("width", width);
  v.Field("color", color);
  v.Field("cornerVertices", cornerVertices);
  v.Field("endCapVertices", endCapVertices);
  v.Field("useWorldSpace", useWorldSpace);
  v.Field("material", material);
  v.Field("orderInLayer", orderInLayer);
}

}  // namespace Mandala
