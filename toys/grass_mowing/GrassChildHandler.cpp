/*
 * Reactivates one patch's tufts from the list that GrassField fills, passing over references that
 * yield null.
 */
#include "toys/grass_mowing/GrassChildHandler.h"

#include "engine/assets/Registry.h"

ENGINE_REGISTER_COMPONENT(GrassChildHandler);

void GrassChildHandler::Visit(engine::FieldVisitor& v) { v.Field("grassChildren", grassChildren); }

void GrassChildHandler::EnableGrass() {
  for (auto& blade : grassChildren)
    if (engine::GameObject* g = blade.get()) g->SetActive(true);
}
